/*
 * Encodes a WAV held in memory as an Ogg Vorbis stream, also in memory. SDL decodes the WAV to
 * PCM, libvorbis turns the samples into packets, and libogg groups these into pages that are
 * appended to the result. The three header packets must go in before any audio, and a final empty
 * write ends the stream. Unusable input gives nullopt with the reason in error.
 */
#include "tools/bundle/vorbis.hpp"

#include <SDL2/SDL.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <vector>

std::optional<std::string> wav_to_vorbis(const std::string& wav, float quality, std::string& error) {
  SDL_AudioSpec wav_format;
  Uint8* pcm = nullptr;
  Uint32 len = 0;
  // The 1 hands the stream to SDL, which closes it on failure too.
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1, &wav_format, &pcm, &len)) {
    error = std::string("not a WAV file: ") + SDL_GetError();
    return std::nullopt;
  }
  // The sample loop below reads 16-bit integers, so other sample formats are turned away here.
  if (wav_format.format != AUDIO_S16LSB || wav_format.channels < 1) {
    SDL_FreeWAV(pcm);
    error = "not 16-bit PCM";
    return std::nullopt;
  }
  const int channels = wav_format.channels;
  std::vector<int16_t> samples(len / 2);
  std::memcpy(samples.data(), pcm, samples.size() * 2);
  SDL_FreeWAV(pcm);

  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, wav_format.freq, quality) != 0) {
    vorbis_info_clear(&vi);
    error = "the encoder refuses " + std::to_string(channels) + " channel(s) at " + std::to_string(wav_format.freq) + " Hz";
    return std::nullopt;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);  // a fixed serial number: the same clip gives the same bytes

  std::string out;
  ogg_page og;
  ogg_packet op;
  auto page = [&] { out.append(reinterpret_cast<const char*>(og.header), size_t(og.header_len))
                       .append(reinterpret_cast<const char*>(og.body), size_t(og.body_len)); };
  ogg_packet id, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &id, &comments, &codebooks);
  ogg_stream_packetin(&os, &id);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  while (ogg_stream_flush(&os, &og)) page();  // the audio starts on a page of its own

  // Moves every finished block through to pages. It must run after each write, the closing one
  // included, or packets would stay inside the encoder.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) page();
      }
    }
  };
  // A frame is one sample per channel; the division drops an incomplete last frame.
  const size_t frames = samples.size() / size_t(channels);
  for (size_t at = 0; at < frames; at += 1024) {
    const int n = int(std::min<size_t>(1024, frames - at));
    float** buffer = vorbis_analysis_buffer(&vd, n);
    // Splits interleaved samples into one array per channel, scaled to -1..1: in stereo, frame 2
    // of channel 1 is sample 5, and -16384 becomes -0.5.
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + size_t(i)) * size_t(channels) + size_t(c)] / 32768.f;
    vorbis_analysis_wrote(&vd, n);
    drain();
  }
  // Writing zero samples tells libvorbis the input has ended, so it releases the last blocks and
  // marks the end of the stream.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og)) page();

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}
