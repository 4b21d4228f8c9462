// What the lit shader's builds hand from their vertices to their pixels, as the driver sees it.
// A software rasterizer sets up every four-wide interpolated value for every triangle on screen
// and steps it for every pixel, however few of its lanes are used, so the count of such values the
// pixel shader reads is what each build costs per triangle. Each build's pixel shader is compiled
// again on its own, as a separable program, and the driver lists its inputs: on its own the driver
// keeps every input the shader declares, so the count is at most what the linked build reads.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

struct LitBuild {
  int lamps = -1, shadows = -1, fog = -1, textured = -1;
  std::string source;  // the pixel shader's
};

int DefineIn(const std::string& src, const char* name) {
  const std::string key = std::string("#define ") + name + " ";
  const size_t at = src.find(key);
  return at == std::string::npos ? -1 : std::atoi(src.c_str() + at + key.size());
}

// The pixel shaders of the lit builds among the programs the renderer holds.
std::vector<LitBuild> LitBuildsHeld() {
  std::vector<LitBuild> found;
  for (GLuint id = 1; id < 4096; ++id) {
    if (!glIsProgram(id)) continue;
    GLuint shaders[4] = {};
    GLsizei n = 0;
    glGetAttachedShaders(id, 4, &n, shaders);
    for (GLsizei i = 0; i < n; ++i) {
      GLint type = 0, length = 0;
      glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
      if (type != GL_FRAGMENT_SHADER) continue;
      glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
      std::string src(static_cast<size_t>(std::max(length, 1)), '\0');
      glGetShaderSource(shaders[i], length, nullptr, src.data());
      src.resize(src.find('\0') == std::string::npos ? src.size() : src.find('\0'));
      LitBuild b;
      b.lamps = DefineIn(src, "POINT_LAMPS");
      b.shadows = DefineIn(src, "SHADOWS");
      b.fog = DefineIn(src, "FOG_MODE");
      b.textured = DefineIn(src, "TEXTURED");
      b.source = src;
      if (b.lamps >= 0 && b.shadows >= 0 && b.fog >= 0 && b.textured >= 0) found.push_back(b);
    }
  }
  return found;
}

// The interpolated four-wide values a pixel shader reads: its active inputs, each taking a whole
// one whatever its width, matrices and arrays one per column or element.
int SlotsRead(const std::string& fragmentSource, std::string& names) {
  const char* src = fragmentSource.c_str();
  GLuint p = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &src);
  GLint linked = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    names = log;
    glDeleteProgram(p);
    return -1;
  }
  GLint inputs = 0;
  glGetProgramInterfaceiv(p, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
  int slots = 0;
  for (GLint i = 0; i < inputs; ++i) {
    char name[128] = {};
    glGetProgramResourceName(p, GL_PROGRAM_INPUT, static_cast<GLuint>(i), sizeof name, nullptr, name);
    if (std::string(name).rfind("gl_", 0) == 0) continue;  // the fragment's own place, not interpolated by us
    const GLenum props[2] = {GL_TYPE, GL_ARRAY_SIZE};
    GLint values[2] = {};
    glGetProgramResourceiv(p, GL_PROGRAM_INPUT, static_cast<GLuint>(i), 2, props, 2, nullptr, values);
    int columns = 1;
    switch (values[0]) {
      case GL_FLOAT_MAT2: columns = 2; break;
      case GL_FLOAT_MAT3: columns = 3; break;
      case GL_FLOAT_MAT4: columns = 4; break;
      default: break;
    }
    slots += columns * std::max(values[1], 1);
    names += std::string(names.empty() ? "" : ", ") + name;
  }
  glDeleteProgram(p);
  return slots;
}

TEST(LitShaderSlots, EachBuildReadsOnlyTheInterpolatedValuesItNeeds) {
  Engine::Reset();
  Window window;
  ASSERT_TRUE(window.Open("shader slots", 64, 64, false)) << "no display";
  if (!epoxy_has_gl_extension("GL_ARB_separate_shader_objects") && epoxy_gl_version() < 41)
    GTEST_SKIP() << "this driver cannot compile a pixel shader on its own";
  if (!epoxy_has_gl_extension("GL_ARB_program_interface_query") && epoxy_gl_version() < 43)
    GTEST_SKIP() << "this driver cannot list a program's inputs";
  Renderer& renderer = Renderer::Install(&window);
  // The warm-up makes every build a level may ask for: lamp slots, shadows, texture, fog or none.
  int calls = 0;
  while (!renderer.WarmUp(5.0)) ASSERT_LT(++calls, 1000) << "the warm-up never ends";
  for (bool fogged : {true, false}) {
    renderer.PreferWarmUpFog(fogged);
    while (!renderer.WarmUp(5.0)) ASSERT_LT(++calls, 2000) << "the warm-up never ends";
  }

  const std::vector<LitBuild> builds = LitBuildsHeld();
  ASSERT_FALSE(builds.empty()) << "no lit build found among the renderer's programs";
  // What each build needs, packed four to a value: the vertex colour; the world point with the
  // sun's Lambert factor beside it (or the picture's coordinates and the Lambert factor where
  // neither fog, shadows nor lamps need the point); the picture's coordinates on their own next to
  // the point; the normal where lamps shine; the place in the sun's picture where shadows fall.
  // Light that is the same over a draw is no interpolated value at all.
  int seen[2][2][2][2] = {};  // lamps, shadows, fog, texture
  for (const LitBuild& b : builds) {
    const bool lamps = b.lamps > 0, world = lamps || b.shadows || b.fog != 0, textured = b.textured != 0;
    const int budget = 2 + (world && textured ? 1 : 0) + (lamps ? 1 : 0) + (b.shadows ? 1 : 0);
    std::string names;
    const int slots = SlotsRead(b.source, names);
    char what[96];
    std::snprintf(what, sizeof what, "%d lamp slots, shadows %d, fog %d, textured %d", b.lamps, b.shadows, b.fog, b.textured);
    ASSERT_GE(slots, 0) << what << ": " << names;
    EXPECT_LE(slots, budget) << what << " reads " << names;
    EXPECT_GE(slots, 2) << what << " reads " << names << ": the colour and the sun's share at least";
    ++seen[lamps][b.shadows != 0][b.fog != 0][textured];
  }
  // The builds looked at cover each choice both ways.
  int withLamps = 0, withShadows = 0, fogged = 0, textured = 0, plain = 0;
  for (int l = 0; l < 2; ++l)
    for (int s = 0; s < 2; ++s)
      for (int f = 0; f < 2; ++f)
        for (int t = 0; t < 2; ++t) {
          const int n = seen[l][s][f][t];
          withLamps += l * n;
          withShadows += s * n;
          fogged += f * n;
          textured += t * n;
          plain += (!l && !s && !f && !t) * n;
        }
  const int all = static_cast<int>(builds.size());
  for (int n : {withLamps, withShadows, fogged, textured}) {
    EXPECT_GT(n, 0);
    EXPECT_LT(n, all);
  }
  EXPECT_GT(plain, 0) << "a build with nothing but the sun";
  Renderer::Uninstall();
  Engine::Reset();
  window.Close();
}

}  // namespace
