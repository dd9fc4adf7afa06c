#pragma once
// WAV files of the sound banks: mono 16-bit PCM. The reader is strict about what it accepts
// and says which file is wrong and how.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundgen {

struct WavError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Wav {
  int sample_rate = 0;
  int channels = 0;
  std::vector<double> samples;  // the first channel, in [-1, 1)
};

std::string wav_bytes(const std::vector<int16_t>& pcm, int sample_rate);
// Writes through a temporary file and a rename, so a stopped build never leaves half a clip.
void write_wav(const std::filesystem::path& file, const std::vector<int16_t>& pcm, int sample_rate);

// Accepts 16-bit PCM with any chunk order and extra chunks; throws WavError("SOURCE: what").
Wav parse_wav(const std::string& bytes, const std::string& source);
Wav read_wav(const std::filesystem::path& file);

}  // namespace soundgen
