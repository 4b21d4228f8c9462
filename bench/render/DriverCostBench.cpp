// What the GL driver charges the calling thread, and what it leaves to its drawing threads, for the
// kinds of work a frame hands it: triangles by what becomes of them (on screen, back-facing, off
// screen), by how many values the vertex shader passes on to the pixels, draw calls with and without
// a uniform change, and a frame split by flushes (does the driver draw one part while the next is
// handed over?). The renderer's choices rest on these figures: on a software driver the calling
// thread pays for every triangle that reaches the screen, however small.
//   scripts/with-display build/release/bench/render/bench_driver [frames] [row]
// Prints, per case, the median over the frames of the time spent handing the work over ("submit")
// and of the wait for it to be drawn ("finish"), the submit time per triangle or per draw, and the
// page faults a frame. `[frames] [row]` runs every case, or only the one on that row (from 0).
#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "engine/render/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

GLuint Compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "bench_driver: shader does not compile: %s\n", log);
    std::exit(1);
  }
  return shader;
}

// A program whose vertex shader passes `slots` vec4 values on, each read by the pixel shader, so
// none is optimised away.
GLuint Program(int slots) {
  std::string vs = "#version 330 core\nlayout(location = 0) in vec3 aPos;\nuniform vec2 uOffset;\n";
  std::string fs = "#version 330 core\nout vec4 fragColor;\n";
  std::string vsBody, fsBody = "  vec4 sum = vec4(0.25);\n";
  for (int i = 0; i < slots; ++i) {
    const std::string name = "v" + std::to_string(i);
    vs += "out vec4 " + name + ";\n";
    fs += "in vec4 " + name + ";\n";
    vsBody += "  " + name + " = vec4(aPos * " + std::to_string(i + 1) + ".0, 1.0);\n";
    fsBody += "  sum += " + name + ";\n";
  }
  vs += "void main() {\n" + vsBody + "  gl_Position = vec4(aPos.xy + uOffset, aPos.z, 1.0);\n}\n";
  fs += "void main() {\n" + fsBody + "  fragColor = sum * 0.01;\n}\n";
  GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(program);
  return program;
}

// Patches of 10 x 10 quads sharing their corners, as a town's meshes do, scattered over the
// screen at random depths; `quad` is a quad's side in clip units (0.004 is about 2.5 pixels).
struct Patches {
  std::vector<float> positions;
  std::vector<unsigned> indices;
};

Patches MakePatches(int triangles, float quad) {
  Patches p;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-0.95f, 0.9f), depth(0.f, 0.9f);
  for (int patch = 0; patch < triangles / 200; ++patch) {
    const float x0 = across(random), y0 = across(random), z = depth(random);
    const auto base = static_cast<unsigned>(p.positions.size() / 3);
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) p.positions.insert(p.positions.end(), {x0 + i * quad, y0 + j * quad, z});
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        const unsigned a = base + static_cast<unsigned>(j * 11 + i);
        p.indices.insert(p.indices.end(), {a, a + 1, a + 11, a + 1, a + 12, a + 11});
      }
  }
  return p;
}

struct Case {
  const char* name;
  int triangles, draws, slots;
  float quad;
  enum Fate { OnScreen, BackFacing, OffScreen } fate;
  bool uniformPerDraw;
  int flushEvery;  // draws between flushes, 0: one flush at the end of the frame
  bool switchProgram = false;  // two builds of the program taking turns, one each draw
};

struct Result {
  double submit, finish;
  double faults;  // minor page faults a frame
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

Result Run(engine::Window& window, const Case& c, int frames) {
  Patches patches = MakePatches(c.triangles, c.quad);
  if (c.fate == Case::OffScreen)
    for (size_t i = 0; i < patches.positions.size(); i += 3) patches.positions[i] += 3.f;
  GLuint vao = 0, vertices = 0, indices = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vertices);
  glBindBuffer(GL_ARRAY_BUFFER, vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(patches.positions.size() * sizeof(float)),
               patches.positions.data(), GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
  glEnableVertexAttribArray(0);
  glGenBuffers(1, &indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(patches.indices.size() * sizeof(unsigned)),
               patches.indices.data(), GL_STATIC_DRAW);
  GLuint program = Program(c.slots);
  const GLuint other = c.switchProgram ? Program(c.slots) : program;
  glUseProgram(program);
  const GLint offset = glGetUniformLocation(program, "uOffset");
  const GLint otherOffset = glGetUniformLocation(other, "uOffset");
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(c.fate == Case::BackFacing ? GL_FRONT : GL_BACK);

  const int perDraw = static_cast<int>(patches.indices.size()) / 3 / c.draws;
  std::vector<double> submit, finish;
  long faults = 0;
  for (int frame = 0; frame < frames + 10; ++frame) {
    if (frame == 10) faults = MinorFaults();
    const auto start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int d = 0; d < c.draws; ++d) {
      if (c.switchProgram) glUseProgram(d % 2 ? other : program);
      if (c.uniformPerDraw) glUniform2f(c.switchProgram && d % 2 ? otherOffset : offset, 0.0001f * static_cast<float>(d % 7), 0.f);
      glDrawElements(GL_TRIANGLES, perDraw * 3, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<size_t>(d) * static_cast<size_t>(perDraw) * 3 * sizeof(unsigned)));
      if (c.flushEvery > 0 && (d + 1) % c.flushEvery == 0) glFlush();
    }
    const auto handed = Clock::now();
    glFinish();
    const auto drawn = Clock::now();
    if (frame >= 10) {  // the first frames compile the driver's code for the new states
      submit.push_back(Ms(start, handed));
      finish.push_back(Ms(handed, drawn));
    }
    window.SwapBuffers();
  }
  faults = MinorFaults() - faults;
  glDeleteProgram(program);
  if (other != program) glDeleteProgram(other);
  glDeleteBuffers(1, &vertices);
  glDeleteBuffers(1, &indices);
  glDeleteVertexArrays(1, &vao);
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(submit), median(finish), static_cast<double>(faults) / frames};
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  // The driver bins each frame into blocks it takes from the heap and gives back at the swap. A
  // game's heap settles after its first frames and those blocks then come back without new pages;
  // a fresh process would instead pay a page fault (several microseconds here) for every 4 KB of
  // them, and the figures below would measure the kernel. Keep the heap's pages, as the game's
  // steady state does; the last column shows the faults a frame that are left.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  engine::Window window;
  if (!window.Open("bench_driver", 1280, 800, false)) {
    std::fprintf(stderr, "bench_driver: needs a display (run it under scripts/with-display)\n");
    return 1;
  }
  std::printf("GL: %s, 1280x800, %d frames a case, medians\n", window.glVersion().c_str(), frames);
  const Case cases[] = {
      {"40k triangles on screen, no varyings", 40000, 250, 0, 0.004f, Case::OnScreen, false, 0},
      {"40k triangles on screen, 2 vec4 varyings", 40000, 250, 2, 0.004f, Case::OnScreen, false, 0},
      {"40k triangles on screen, 4 vec4 varyings", 40000, 250, 4, 0.004f, Case::OnScreen, false, 0},
      {"40k triangles on screen, 6 vec4 varyings", 40000, 250, 6, 0.004f, Case::OnScreen, false, 0},
      {"40k sub-pixel triangles, 6 vec4 varyings", 40000, 250, 6, 0.0005f, Case::OnScreen, false, 0},
      {"40k back-facing triangles, 6 vec4 varyings", 40000, 250, 6, 0.004f, Case::BackFacing, false, 0},
      {"40k off-screen triangles, 6 vec4 varyings", 40000, 250, 6, 0.004f, Case::OffScreen, false, 0},
      {"2k triangles in 10 draws", 2000, 10, 4, 0.004f, Case::OnScreen, false, 0},
      {"2k triangles in 1000 draws", 2000, 1000, 4, 0.004f, Case::OnScreen, false, 0},
      {"2k triangles in 1000 draws, a uniform each", 2000, 1000, 4, 0.004f, Case::OnScreen, true, 0},
      {"2k triangles in 1000 draws, a program change each", 2000, 1000, 4, 0.004f, Case::OnScreen, true, 0, true},
      {"40k larger triangles (12 px), one flush", 40000, 250, 4, 0.02f, Case::OnScreen, false, 0},
      {"40k larger triangles (12 px), flush every 25 draws", 40000, 250, 4, 0.02f, Case::OnScreen, false, 25},
  };
  std::printf("%-52s %10s %10s %12s %14s\n", "case", "submit ms", "finish ms", "submit/unit", "faults/frame");
  const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // one case by its row, from 0
  int row = -1;
  for (const Case& c : cases) {
    if (++row != only && only >= 0) continue;
    const Result r = Run(window, c, frames);
    const bool perDraw = c.triangles <= 2000;
    const double unit = perDraw ? r.submit * 1e3 / c.draws : r.submit * 1e6 / c.triangles;
    std::printf("%-52s %10.2f %10.2f %9.0f %s %10.0f\n", c.name, r.submit, r.finish, unit, perDraw ? "us/draw" : "ns/tri",
                r.faults);
    std::fflush(stdout);
  }
  if (only < 0) {
    // The same frame once more, with the heap giving its freed top back to the system at once
    // (glibc's default before it settles): what a frame costs when its driver memory is new pages.
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    const Case& c = cases[3];
    const Result r = Run(window, c, frames);
    std::printf("%-52s %10.2f %10.2f %9.0f ns/tri %10.0f\n", "the same 6-varying frame, heap trimmed each frame", r.submit,
                r.finish, r.submit * 1e6 / c.triangles, r.faults);
  }
  return 0;
}
