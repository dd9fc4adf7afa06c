// The WAV reader that the checks use: exact samples back, and a clear word on broken files.
#include "tools/soundgen/wav.hpp"

#include <gtest/gtest.h>

namespace soundgen {
namespace {

TEST(Wav, WrittenSamplesReadBackExactly) {
  std::vector<int16_t> pcm = {0, 1, -1, 32767, -32767, 12345, -23456};
  Wav w = parse_wav(wav_bytes(pcm, 32000), "mem");
  EXPECT_EQ(w.sample_rate, 32000);
  EXPECT_EQ(w.channels, 1);
  ASSERT_EQ(w.samples.size(), pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) EXPECT_EQ(w.samples[i] * 32768.0, pcm[i]);
}

TEST(Wav, ChunksBeforeTheDataAreSkipped) {
  std::string bytes = wav_bytes({100, -100}, 22050);
  // A "LIST" chunk of odd length (padded to even) between the format and the data chunk.
  std::string list = std::string("LIST") + std::string("\x03\0\0\0", 4) + "abc" + std::string(1, '\0');
  bytes.insert(36, list);
  Wav w = parse_wav(bytes, "mem");
  ASSERT_EQ(w.samples.size(), 2u);
  EXPECT_EQ(w.samples[1] * 32768.0, -100);
}

TEST(Wav, BrokenFilesAreNamedWithTheFault) {
  const std::string good = wav_bytes({1, 2, 3, 4}, 32000);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string eight_bit = good;
  eight_bit[34] = 8;
  std::string float_fmt = good;
  float_fmt[20] = 3;
  std::string odd_data = good.substr(0, good.size() - 1);
  odd_data[40] = 7;  // data length 7: half a sample at the end
  std::string long_chunk = good;
  long_chunk[40] = 100;  // data chunk claims more bytes than the file has
  std::string no_data = good.substr(0, 36);
  for (const Case& c : std::vector<Case>{{"empty", "", "not a RIFF/WAVE file"},
                                         {"another format", "RIFF\x04\0\0\0AVI ", "not a RIFF/WAVE file"},
                                         {"8-bit samples", eight_bit, "only 16-bit PCM"},
                                         {"float samples", float_fmt, "only 16-bit PCM"},
                                         {"half a sample", odd_data, "inside a sample frame"},
                                         {"a chunk past the end", long_chunk, "runs past the end"},
                                         {"no data chunk", no_data, "no data chunk"}}) {
    SCOPED_TRACE(c.what);
    try {
      parse_wav(c.bytes, "clip.wav");
      ADD_FAILURE() << "accepted";
    } catch (const WavError& e) {
      std::string msg = e.what();
      EXPECT_EQ(msg.rfind("clip.wav: ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    }
  }
}

}  // namespace
}  // namespace soundgen
