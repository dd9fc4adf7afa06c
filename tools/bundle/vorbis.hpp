#pragma once
// PCM WAV bytes -> Ogg Vorbis bytes (libvorbis), for the sound banks: a clip is a tenth of its WAV
// size and decodes to the same number of samples. The same input gives the same bytes.
#include <optional>
#include <string>

std::optional<std::string> wav_to_vorbis(const std::string& wav, float quality, std::string& error);
