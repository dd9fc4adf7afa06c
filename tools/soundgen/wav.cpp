/*
 * Builds and reads WAV files in memory, with thin file wrappers around both directions. Writing
 * lays out a fixed 44-byte header followed by mono 16-bit samples. Reading walks the chunks first
 * and only notes where the format and the data are, then checks them and decodes the first channel
 * to doubles. Every fault found on the way is thrown as a WavError that starts with the source's
 * name.
 */
#include "tools/soundgen/wav.hpp"

#include <fstream>
#include <sstream>

namespace soundgen {

namespace {

void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
// Reads a little-endian number; the caller makes sure that the bytes exist. Without the cast to
// unsigned char a byte such as 0xff could be sign-extended and fill the upper bits.
uint32_t get(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

}  // namespace

std::string wav_bytes(const std::vector<int16_t>& pcm, int sample_rate) {
  const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  std::string s;
  s.reserve(44 + data);
  s += "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
  put32(s, 36 + data);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);  // PCM
  put16(s, 1);  // mono
  put32(s, static_cast<uint32_t>(sample_rate));
  put32(s, static_cast<uint32_t>(sample_rate) * 2);
  put16(s, 2);
  put16(s, 16);
  s += "data";
  put32(s, data);
  for (int16_t v : pcm) put16(s, static_cast<uint16_t>(v));
  return s;
}

void write_wav(const std::filesystem::path& file, const std::vector<int16_t>& pcm, int sample_rate) {
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    // The inner block closes the stream before the rename. If writing fails, the exception leaves
    // the file under its final name as it was.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    std::string bytes = wav_bytes(pcm, sample_rate);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw WavError(file.string() + ": cannot be written");
  }
  std::filesystem::rename(tmp, file);
}

Wav parse_wav(const std::string& s, const std::string& source) {
  auto fail = [&](const std::string& why) -> WavError { return WavError(source + ": " + why); };
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) throw fail("not a RIFF/WAVE file");
  Wav w;
  int bits = 0, format = 0;
  bool have_fmt = false, have_data = false;
  size_t data_at = 0, data_len = 0;
  for (size_t at = 12; at + 8 <= s.size();) {
    std::string id = s.substr(at, 4);
    size_t len = get(s, at + 4, 4);
    size_t body = at + 8;
    if (body + len > s.size()) throw fail("chunk \"" + id + "\" runs past the end of the file");
    if (id == "fmt ") {
      if (len < 16) throw fail("the format chunk is too short");
      format = static_cast<int>(get(s, body, 2));
      w.channels = static_cast<int>(get(s, body + 2, 2));
      w.sample_rate = static_cast<int>(get(s, body + 4, 4));
      bits = static_cast<int>(get(s, body + 14, 2));
      have_fmt = true;
    } else if (id == "data") {
      data_at = body;
      data_len = len;
      have_data = true;
    }
    // Chunks are padded to even length, but the pad byte is not counted in len: a body of 3 bytes
    // moves on by 8 + 3 + 1 = 12.
    at = body + len + (len & 1);
  }
  if (!have_fmt) throw fail("no format chunk");
  if (!have_data) throw fail("no data chunk");
  if (format != 1 || bits != 16)
    throw fail("only 16-bit PCM is read (format " + std::to_string(format) + ", " + std::to_string(bits) + " bits)");
  if (w.channels < 1 || w.sample_rate <= 0) throw fail("bad channel count or sample rate");
  size_t frame = 2 * static_cast<size_t>(w.channels);
  if (data_len % frame != 0) throw fail("the data chunk ends inside a sample frame");
  size_t frames = data_len / frame;
  w.samples.resize(frames);
  // The cast to int16_t restores the sign, so -32768 becomes -1.0 and 32767 just under 1. Stepping
  // by whole frames skips the other channels.
  for (size_t i = 0; i < frames; ++i) w.samples[i] = static_cast<int16_t>(get(s, data_at + i * frame, 2)) / 32768.0;
  return w;
}

Wav read_wav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw WavError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_wav(ss.str(), file.string());
}

}  // namespace soundgen
