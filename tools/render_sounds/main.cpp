// Writes every sound of the game to WAV files so people can listen to them, or into the pack the
// game reads at start:
//   render_sounds [folder]        (default: ./sounds)
//   render_sounds --pack FILE
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/audio/SoundBank.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--pack") == 0) {
    if (engine::SoundBank::WritePack(argv[2])) return 0;
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::filesystem::path dir = argc > 1 ? argv[1] : "sounds";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  int failed = 0;
  for (const std::string& name : engine::SoundBank::Names()) {
    auto clip = engine::SoundBank::Get(name);
    std::filesystem::path file = dir / (name + ".wav");
    if (!clip || !clip->WriteWav(file.string())) {
      std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
      ++failed;
      continue;
    }
    std::printf("%-12s %6.2f s%s  -> %s\n", name.c_str(), clip->length(),
                engine::SoundBank::IsLoop(name) ? " (loop)" : "", file.string().c_str());
  }
  return failed ? 1 : 0;
}
