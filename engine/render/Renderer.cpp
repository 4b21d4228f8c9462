#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/CodePages.h"
#include "engine/render/Culling.h"
#include "engine/render/DrawHeap.h"
#include "engine/render/FramePresenter.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluders.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Shaders.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/VertexFormat.h"
#include "engine/render/Window.h"

namespace engine {
namespace {

// A vertex as the renderer puts buffers together; what goes to the driver is packed from it
// (MeshFormat).
struct GpuVertex {
  float pos[3];
  float nrm[3];
  float uv[2];
  uint8_t col[4];
};

struct QuadVertex {  // particles (xyz) and interface (xy, z unused)
  float pos[3];
  float uv[2];
  uint8_t col[4];
};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.f)); }

GLuint Compile(GLenum type, const std::string& src, const char* what) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("renderer: shader ") + what + " does not compile: " + log);
  }
  return s;
}

GLuint Program(const char* vs, const char* fs, bool withFog, const char* what, const char* defines = "") {
  // The same bodies on a desktop context and on an OpenGL ES 3.0 one.
  const std::string version = std::string(epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n") + defines;
  std::string vsrc = version + vs;
  std::string fsrc = version + "precision highp float;\n" + (withFog ? shaders::kFogFunction : "") + fs;
  GLuint v = Compile(GL_VERTEX_SHADER, vsrc, what), f = Compile(GL_FRAGMENT_SHADER, fsrc, what);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(std::string("renderer: shader ") + what + " does not link: " + log);
  }
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// A depth picture the lit shader compares against, and the depth-only target that draws it.
// Sixteen bits: the sun's view is 500 m deep, so a step is under 8 mm, far finer than the
// comparison's margin, and the two pictures (the town's and the frame's) take half the memory.
void SunDepthPicture(GLuint fbo, GLuint tex, int size) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
}

struct SkyLook {
  Vector3 zenith, horizon, ground, sunColor, cloudColor;
  float cloudCover;
  Vector3 defaultSun;  // towards the sun when the scene has none
};

SkyLook LookOf(Sky s) {
  switch (s) {
    case Sky::Rain:
      return {{0.34f, 0.37f, 0.41f}, {0.55f, 0.57f, 0.6f}, {0.3f, 0.31f, 0.32f}, {0.f, 0.f, 0.f},
              {0.42f, 0.44f, 0.47f}, 0.85f, Vec::Normalized({0.3f, 0.6f, 0.4f})};
    case Sky::Snow:
      return {{0.6f, 0.64f, 0.7f}, {0.86f, 0.87f, 0.89f}, {0.75f, 0.76f, 0.78f}, {0.15f, 0.15f, 0.15f},
              {0.82f, 0.83f, 0.86f}, 0.75f, Vec::Normalized({0.3f, 0.5f, 0.4f})};
    case Sky::ClearEvening:
      return {{0.18f, 0.2f, 0.42f}, {0.98f, 0.56f, 0.32f}, {0.24f, 0.2f, 0.22f}, {1.f, 0.55f, 0.25f},
              {0.95f, 0.62f, 0.52f}, 0.3f, Vec::Normalized({-0.6f, 0.08f, 0.8f})};
    case Sky::ClearDay:
    default:
      return {{0.22f, 0.47f, 0.88f}, {0.7f, 0.82f, 0.95f}, {0.36f, 0.39f, 0.42f}, {1.f, 0.95f, 0.85f},
              {1.f, 1.f, 1.f}, 0.35f, Vec::Normalized({0.4f, 0.7f, 0.5f})};
  }
}

}  // namespace

struct Renderer::Impl {
  struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    unsigned version = 0;
    GLsizei indexCount = 0;
    GLenum indexType = GL_UNSIGNED_INT;
    bool packed = false;  // uploaded in the packed formats
    size_t vertexBytes = 0, indexBytes = 0;  // what the driver holds for it
  };
  struct GpuTexture {
    std::weak_ptr<Texture> owner;
    GLuint handle = 0;
    unsigned version = 0;
    bool mips = false;
    // Of an interface picture, the texels that show, found when it went up (its pixels may be let
    // go after); unknown for pictures first put up for the 3D scene.
    bool shapeKnown = false;
    PictureShape shape;
    bool undrawn = false;  // put up ahead of use (PreparePictures) and not drawn since
  };
  // A mesh part in a merged buffer: its indices, its stand-in's, and its box in the world.
  struct BatchPart {
    GLsizei first = 0, count = 0, standInFirst = 0, standInCount = 0, farFirst = 0, farCount = 0;
    Bounds bounds;
    float size = 0.f;  // across, for its detail
    bool omitWhenSmall = false;
    float hideSize = 0.f;  // left out once this is under partDetail.hiddenPixels (0: by size alone)
    int group = 0;
  };
  struct Batch {
    std::shared_ptr<Material> material;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLenum indexType = GL_UNSIGNED_INT;  // 16 bits where the batch has few enough vertices
    size_t vertexBytes = 0, indexBytes = 0;  // what the driver holds for it
    GLsizei indexCount = 0;  // drawn whole: the first indexCount indices (stand-ins lie past them)
    GLsizei wholeCount = 0;  // the first indices, in no part: always drawn
    std::vector<BatchPart> parts;
    Bounds bounds;
    int objects = 0;
    std::vector<std::pair<int, long>> groupTriangles;  // of its part-free indices, by group index
    // Its part-free indices cut, in their order, into stretches a few metres across with their
    // boxes: the lit pass judges each stretch and part alone for lamps and shadows.
    struct Stretch {
      GLsizei first = 0, count = 0;
      Bounds bounds;
      int group = -1;  // of all its triangles (a stretch holds one group's)
    };
    std::vector<Stretch> stretches;
    // What the camera's frame draws of it: runs of indices (count, byte offset), planned once a frame.
    mutable long plannedFrame = -1;
    mutable std::vector<GLsizei> runCounts;
    mutable std::vector<const void*> runOffsets;
    mutable long runTriangles = 0;
    mutable std::vector<Detail> detail;  // of each part
    // The same, piece by piece in the order drawn: a stretch or a part (whole or its stand-in).
    struct Piece {
      GLsizei first = 0, count = 0;
      const Bounds* bounds = nullptr;
      int group = -1;
    };
    mutable std::vector<Piece> pieces;
  };
  struct LitUniforms {
    GLint model, normalMat, viewProj, color, tex, uvST, emission, light, sunLight, sunDir, pointPos, pointColor, camPos, fogColor, fog, shadowMap, sunPicture, shadowFade;
    GLint fogLine, shadowTexel;
  };

  // The lit shader in builds by what a draw needs, made the first time one is asked for: lamps
  // only where one reaches, in a fixed number of slots; the shadow look-up only where the
  // shadowed ground reaches; the fog of the frame's mode; the texture only for a textured
  // material. A software rasterizer runs both sides of every branch and every slot on every
  // pixel of a draw, so what a build leaves out is what the frame saves.
  struct LitProgram {
    GLuint id = 0;
    LitUniforms u{};
    int lampSlots = 0;
    bool shadowed = false, textured = false;
    int fogMode = 0;
    uint32_t boundLamps = ~0u;  // the lamps its slots hold this frame
    long preparedFrame = -1;    // the frame whose lighting its uniforms hold
    long usedInScene = 0;       // the last scene (sceneCount) that drew with it or warmed it up
  };
  // No build of one slot: a draw with one lamp takes the two-slot build (the spare slot adds
  // nothing), since every build keeps a megabyte or more in a software driver; measured on level 1
  // and level 30, 3-4 MB less at the peak for no CPU time that stands out of the noise.
  static constexpr int kLampSlots[] = {0, 2, 4, 8, kMaxPointLights};
  std::map<int, LitProgram> lit;
  LitProgram& LitFor(int lamps, bool shadowed, int fogMode, bool textured);
  // What tells LitFor's builds apart: the lamp slots, shadows, fog and picture it asks for.
  static int LitKey(int lamps, bool shadowed, int fogMode, bool textured);
  // Scenes with a 3D world prepared so far. When one is prepared, the builds neither the scene
  // before it drew nor its loading screen warmed up are let go (each keeps a megabyte or more in a
  // software driver, and over a long session of loads in changing weather the warm-up would make
  // all forty); the warm-up makes them again in its own time, and a frame that asks for one
  // before that makes it as it would any build.
  long sceneCount = 0;
  void LetUnusedBuildsGo();

  long litBuilt = 0;  // builds of the lit shader made so far

  // Warm-up: drawn into the picture the frame draws its 3D scene into (a software driver makes its
  // code for each colour and depth format, and the window's are not those of a picture of ours)
  // and a small stand-in for the sun's depth picture with its comparison, with a mipmapped picture,
  // by a triangle wholly outside the view: the driver makes its code for the draw's states all
  // the same, and no pixel changes.
  struct WarmStep {
    enum Kind { Lit, DepthPrepass, SunDepth, Flat, Particles } kind;
    int lamps = 0;
    bool shadowed = false, textured = false, seeThrough = false;
    int fog = 1;  // the lit builds' fog: none (day, evening, the menu) or linear (rain, snow)
  };
  std::vector<WarmStep> warmSteps;
  size_t warmNext = 0;
  bool warmFogFirst = true;  // the coming scene's fog: its builds go first
  int WarmTier(const WarmStep& s) const;
  void OrderWarmUp();
  // Runs the steps left while they are of `tier` or more urgent (and within `budgetMs`).
  void RunWarmSteps(double budgetMs, int tier, bool prepass, bool prepassNearOnly);
  GLuint warmSunFbo = 0, warmSunTex = 0, warmTex = 0;
  GLuint warmVao = 0, warmVbo = 0, warmIbo = 0;
  // The triangle, put in the vertex format of the buffers a step's look draws (the driver compiles
  // its vertex fetch for each format): packed or not, with the picture's coordinates or without.
  std::vector<GpuVertex> warmTri;
  int warmFormat = -1;
  void UseWarmFormat(bool withUv);
  void PlanWarmUp();
  void MakeWarmTargets();  // the pictures and the triangle the steps draw with
  void RunWarmStep(const WarmStep& step, bool prepass);
  void FreeWarmUp();

  // The shader compiler's code pages (see CodePages.h), let go after work that compiles and every
  // `kCodeReleaseFrames` frames, in case a frame's first draws in new states compiled.
  std::unique_ptr<LibraryCode> compilerCode;
  static constexpr long kCodeReleaseFrames = 20;
  void ReleaseCompilerCode(bool on) {
    if (on && compilerCode) compilerCode->Release();
  }
  // The driver's draw-time memory for the first frame of a prepared scene (see DrawHeap.h): about
  // this much a triangle of the merged static town, which sets how much a frame bins (level 1, 122k
  // triangles: 16-18 MB of the driver's blocks a frame; level 30, 136k: 17-18; the menu 2.7k).
  static constexpr size_t kDrawHeapPerTriangle = 128;
  static constexpr size_t kDrawHeapMost = 24u << 20;
  DrawHeapReserve drawHeap;

  bool ready = false;
  bool desktop = true;  // a desktop GL context (else OpenGL ES, which has no multi-draw)
  // The sun's depth picture of what stands around the camera.
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  // The static town's part of it, kept while the sun's box stays put and the town is unchanged:
  // a frame copies it and adds only what moves.
  GLuint staticShadowFbo = 0, staticShadowTex = 0;
  glm::mat4 staticShadowVP{0.f};
  long staticShadowBuild = -1;  // which build of the batches it shows
  // The frame's picture is the static one plus the moving casters: only the tiles of it that
  // moving casters drew into are copied back from the static one (a whole copy is a memory copy
  // of 3 MB on the calling thread of a software driver). Off: copied whole next time.
  static constexpr int kShadowTiles = 8;  // a side
  bool shadowCopyKept = false;
  std::vector<uint8_t> shadowDirty = std::vector<uint8_t>(kShadowTiles * kShadowTiles, 0);
  long batchBuilds = 0;
  GLuint sky = 0, particle = 0, ui = 0, depthOnly = 0;
  std::vector<GroundRect> grounds;  // the frame's solid grounds, which the sky need not draw over
  std::vector<PixelBox> skyBoxes;   // where the sky is drawn over them
  GLuint uiPlain = 0;  // interface quads of one colour: no picture to look up
  GLint depthModel = -1, depthViewProj = -1;
  GLuint flat = 0;  // one colour: what lies wholly in the fog
  GLint flatModel = -1, flatViewProj = -1, flatColor = -1;
  GLuint emptyVao = 0;
  GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
  size_t quadCapacity = 0;  // quads the index buffer covers
  GLuint whiteTex = 0;
  GLuint samplers[5] = {};  // mip repeat, mip clamp, linear repeat, linear clamp, interface
  GLuint fbo = 0, colorTex = 0, depthRb = 0;
  int fbW = 0, fbH = 0;    // of the frame's picture: the window's or `fbo`
  int fboW = 0, fboH = 0;  // of `fbo`, which is kept while frames go into the window with a presenter
  // Frames shown from a thread of their own (Renderer::presentThread): drawn into `fbo` with
  // `colorTex` and `spareColorTex` taking turns, one shown while the other is drawn.
  std::unique_ptr<FramePresenter> presenter;
  GLuint spareColorTex = 0;
  void MakeColour(GLuint tex, int w, int h) const;
  bool threaded = false;  // this frame is shown by the presenter
  bool presenterFailed = false;  // none could be started, or its thread could not show a frame
  // The context is with the window's hidden one (Window::UseHiddenSurface) so the presenter's
  // thread can take the window.
  bool mainOnHidden = false;
  double TurnColour();  // the milliseconds waited for the presenter
  void WaitForPresenter() {
    if (presenter) presenter->WaitIdle();
  }
  bool frameReady = false;  // the offscreen picture holds a finished frame
  // The window keeps its picture through a swap and has a depth buffer: the frame is then drawn
  // straight into it (`target` 0), with no copy, and read back from it. Found out once, at start.
  bool windowKeepsFrame = false;
  bool direct = false;  // this frame is drawn into the window
  GLuint target = 0;    // the frame's picture: the window's (0) or `fbo`
  bool ProbeWindow(Window& window);
  // The window's picture follows its size in the driver's own time: it is drawn into only once it
  // has exactly the size the frame asks for (its far corner pixel there, none past it).
  int fitW = 0, fitH = 0;
  bool WindowFits(int w, int h);
  // The 3D scene's own picture when it is drawn smaller than the window (render scale below 1).
  GLuint sceneFbo = 0, sceneColorRb = 0, sceneDepthRb = 0;
  int sceneW = 0, sceneH = 0;
  bool mainDepth = true;  // the window-size picture has its depth buffer (not while the scene is drawn smaller)
  // The still picture of a camera that keeps it: the static world's solid surfaces (lit with the
  // static town's sun picture alone) and their depth, of the scene's size. `stillKey` is what the
  // static world's look depended on in the last frame; the picture is drawn on the second frame in
  // a row with the same, and holds while it stays the same.
  GLuint stillFbo = 0, stillColor = 0, stillDepthRb = 0;
  int stillW = 0, stillH = 0;
  bool stillFlipped = false;  // kept upside down (see EnsureStillPicture)
  // Where the kept picture shows no static surface (its depth the cleared far value): only there
  // can the sky show. Found out when the picture is kept (desktop OpenGL reads depth back), as a
  // few boxes that follow the gaps between the static world's shapes.
  bool stillSkyKnown = false;
  std::vector<PixelBox> stillSky;
  void FindStillSky();
  GLuint stillFor = 0;  // the scene picture it is copied into (its depth format must match)
  bool stillValid = false, stillFailed = false, stillUsed = false;
  std::vector<uint32_t> stillKey;
  bool EnsureStillPicture(GLuint sceneTarget, int w, int h);
  void CopyStill(GLuint from, GLuint to, GLbitfield what);  // the whole picture, colour and/or depth
  // A box of the kept picture (its colour and/or depth, as `what` names) into the frame's.
  void CopyStillBoxInto(GLuint to, const PixelBox& box, GLbitfield what);
  void FreeStillPicture();
  // Drawing only what changed (Renderer::drawChangesOnly). The frame `changesBase` left its picture
  // in `target`: its scene was the kept picture outside `lastChanged` (under what moved, where
  // moving shadows fell, the sky), under the interface quads of `lastQuads`.
  long changesBase = -1;  // -1: no frame to draw over
  int changesW = 0, changesH = 0;
  std::vector<PixelBox> lastChanged, nextChanged;
  bool nextChangesKnown = false;  // this frame's scene changes lie in nextChanged
  struct DrawnQuad {
    DrawQuad quad;  // holds its picture, so no other one takes its place in memory
    GLuint tex = 0;
    unsigned version = 0;
    PixelBox box;  // the pixels it can touch
  };
  std::vector<DrawnQuad> lastQuads;
  bool drawingChanges = false;        // this frame draws over the last one
  std::vector<PixelBox> changedBoxes;  // where its scene was drawn again
  // The boxes, apart, the interface is drawn in this frame: where the scene was drawn and where the
  // quads differ from the last frame's (there the kept scene is copied back first).
  std::vector<PixelBox> InterfaceBoxes(const std::vector<DrawQuad>& quads, const std::vector<GLuint>& tex,
                                       const std::vector<PixelBox>& boxes, long& pixels);
  void KeepDrawnQuads(const std::vector<DrawQuad>& quads, const std::vector<GLuint>& tex, const std::vector<PixelBox>& boxes);

  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // Coarse copies of moving meshes, made the first time one is needed: the stand-in for when it is
  // small on screen, the coarser far look for when it is tiny (MeshRenderer::farCell), and its
  // shape in the sun's picture (coarseSunCasters).
  struct CoarseMesh {
    std::weak_ptr<Mesh> owner;
    unsigned version = 0;
    float cell = 0.f;
    std::shared_ptr<Mesh> mesh;
  };
  enum class CoarseUse { StandIn, Far, Sun, Count };
  std::unordered_map<const Mesh*, CoarseMesh> coarse[static_cast<int>(CoarseUse::Count)];
  const std::shared_ptr<Mesh>& CoarseOf(const std::shared_ptr<Mesh>& m, float cell, CoarseUse use = CoarseUse::StandIn);
  std::unordered_map<const Texture*, GpuTexture> textures;
  // A scene's interface pictures go up ahead of its first frame (PreparePictures), all that its
  // interface holds when it is built, also those its first frame then hides (a level's driver's
  // view, the tutorial's boards once the tutorial is done, the drive hint: 8 MB). The large ones
  // the scene's first frame does not show (its interface is laid out by the time the frame's 3D
  // pass starts) are let go then, ahead of the growth of the first frames and their shader
  // compiles, which set a level's peak memory; each goes up again, like any picture, when it is
  // first drawn.
  static constexpr long kLargePicturePixels = 256 * 256;
  bool preparingPictures = false;
  long picturesPreparedFrame = -1;
  void LetUndrawnPicturesGo(const UiDrawList& shown);
  std::vector<Batch> batches;
  uint64_t staticSignature = 0;
  bool batchesValid = false;
  // Buffers go to the driver in the packed formats (Renderer::compactVertices).
  bool packVertices = true;
  void UsePackedVertices(bool on) {
    if (on != packVertices) batchesValid = false;
    packVertices = on;
  }
  long frame = 0;
  // A batch's pieces drawn by one build of the lit shader: its lamps, shadow and fog, and the runs
  // of the index buffer it draws.
  struct BuildRuns {
    uint32_t lamps = 0;
    bool shadowed = false;
    int fog = 0;
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
  };
  // The frame's working lists, kept with their room from frame to frame so that a frame asks for
  // no memory for them; each is cleared where the frame fills it.
  struct FrameLists {
    std::vector<std::pair<float, Light*>> lamps;
    std::vector<const Batch*> opaque, seeThrough, fogged;
    std::vector<float> opaqueSqrDistance;
    std::vector<std::pair<float, const Batch*>> nearBatches;
    std::vector<const Material*> bandMaterials;
    std::vector<std::pair<size_t, std::pair<float, const Batch*>>> ranked;
    std::vector<BuildRuns> builds;
    std::vector<int> opaqueBand;  // of each opaque batch: its band of distance, nearest 0
    // A band's batches split by the build that lights their pieces (see drawBatches).
    struct BandDraw {
      const Batch* batch;
      float sqrDistance;       // from the camera to its box
      int build;               // the build's key (LitKey)
      size_t material;         // the material's rank in the band
      static constexpr size_t kWholeBatch = ~size_t{0};
      size_t runs;             // its runs in bandRuns, or kWholeBatch: the batch's planned runs
      uint32_t lamps;
      bool shadowed;
      int fog;
    };
    std::vector<BandDraw> bandDraws;
    std::vector<BuildRuns> bandRuns;
    std::vector<MeshRenderer*> moving, foggedMoving, seeThroughMoving;
    std::vector<std::pair<float, MeshRenderer*>> nearMoving;
  } lists;
  std::chrono::steady_clock::time_point passClock;  // the end of the last pass timed (timePasses)

  std::vector<QuadVertex> quadScratch;
  std::vector<size_t> quadPieces;  // the interface pass's, kept with their room
  std::vector<Rect> quadParts;
  std::vector<OccluderBox> occluderBoxes;  // the frame's, in the world
  Occlusion occlusion;

  // The names of MeshRenderer::group seen so far, for the frame's figures.
  std::vector<std::string> groupNames;
  int GroupIndex(const std::string& name);
  int GroupOf(const MeshRenderer& r);

  bool Init();
  void Shutdown();
  void EnsureTarget(int w, int h);
  // Where the 3D scene of a W x H window is drawn at `scale`: the window's picture itself at full
  // size, else a smaller one of its own. Binds it and sets the viewport; `size` receives its size.
  GLuint BindSceneTarget(int W, int H, float scale, Renderer::Size& size);
  // Stretches the smaller scene picture over the window's, filtered; nothing at full size. With
  // `boxes`, only within those boxes of the window (scissored: the same pixels as stretched whole).
  void ScaleSceneUp(int W, int H, const std::vector<PixelBox>* boxes = nullptr);
  void FreeSceneTarget();
  void UseMainDepth(bool on);
  bool EnsureShadowMap(int size);
  void EnsureQuadIndices(size_t quads);
  GpuMesh& Upload(const std::shared_ptr<Mesh>& m);
  // Draws a moving object with its world matrix in `modelUniform` of the bound program, keeping
  // the winding when the matrix mirrors. The triangles drawn.
  long DrawPlaced(const MeshRenderer& r, GLint modelUniform, const std::shared_ptr<Mesh>* mesh = nullptr);
  GLuint TextureFor(const std::shared_ptr<Texture>& t, bool forUi, GLuint& sampler);
  // The showing texels of a picture on the GPU as it is now, when known.
  const PictureShape* ShapeOf(const std::shared_ptr<Texture>& t) const;
  bool Uploaded(const std::shared_ptr<Texture>& t) const;    // on the GPU as it is now
  bool HasPicture(const std::shared_ptr<Texture>& t) const;  // what TextureFor uploads, not the white stand-in
  // Those of `pictures` whose pixels must be read or painted before they can be uploaded, once each.
  // `pictureOf` gives an item's picture (or none).
  template <class Items, class PictureOf>
  std::vector<std::shared_ptr<Texture>> NotYetUploaded(const Items& items, PictureOf pictureOf) const {
    std::vector<std::shared_ptr<Texture>> fresh;
    for (const auto& item : items) {
      const std::shared_ptr<Texture>& t = pictureOf(item);
      if (t && !t->pixelsHeld() && !Uploaded(t) && std::find(fresh.begin(), fresh.end(), t) == fresh.end()) fresh.push_back(t);
    }
    return fresh;
  }
  void Sweep();
  void BuildBatches(float cellSize);
  // How far across (x and z, metres) a stretch of a batch may reach: about a lamp's reach, so that
  // lamps and the edge of the shadowed ground cost only the pixels near them.
  static constexpr float kStretchSize = 24.f;
  // A stretch also ends where the group of the triangles (`groups`, one a triangle, when given) changes.
  static std::vector<Batch::Stretch> CutIntoStretches(const std::vector<GpuVertex>& verts, const std::vector<uint32_t>& idx,
                                                      float size, const std::vector<int>* groups = nullptr);
  uint64_t StaticSignature() const;
  void FreeBatches();
};

int Renderer::Impl::LitKey(int lamps, bool shadowed, int fogMode, bool textured) {
  int slot = 0;
  while (kLampSlots[slot] < lamps) ++slot;
  return ((slot * 2 + (shadowed ? 1 : 0)) * 4 + std::clamp(fogMode, 0, 3)) * 2 + (textured ? 1 : 0);
}

Renderer::Impl::LitProgram& Renderer::Impl::LitFor(int lamps, bool shadowed, int fogMode, bool textured) {
  const int key = LitKey(lamps, shadowed, fogMode, textured);
  const int slot = key / 16;
  auto [it, fresh] = lit.try_emplace(key);
  LitProgram& lp = it->second;
  lp.usedInScene = sceneCount;
  if (!fresh) return lp;
  ++litBuilt;
  const int slots = kLampSlots[slot];
  const std::string defines = "#define POINT_LAMPS " + std::to_string(slots) + "\n#define SHADOWS " +
                              (shadowed ? "1" : "0") + "\n#define FOG_MODE " + std::to_string(std::clamp(fogMode, 0, 3)) +
                              "\n#define TEXTURED " + (textured ? "1" : "0") + "\n" + shaders::kLitLayout;
  const std::string what = "lit (" + std::to_string(slots) + " lamps" + (shadowed ? ", shadows" : "") + ", fog " +
                           std::to_string(fogMode) + (textured ? ", textured" : "") + ")";
  lp.id = Program(shaders::kLitVertex, shaders::kLitFragment, true, what.c_str(), defines.c_str());
  lp.lampSlots = slots;
  lp.shadowed = shadowed;
  lp.textured = textured;
  lp.fogMode = std::clamp(fogMode, 0, 3);
  auto L = [&](const char* n) { return glGetUniformLocation(lp.id, n); };
  lp.u = {L("uModel"),     L("uNormalMat"),  L("uViewProj"), L("uColor"),    L("uTex"),     L("uUvST"),
          L("uEmission"),  L("uLight"),      L("uSunLight"), L("uSunDir"),   L("uPointPos"),
          L("uPointColor"), L("uCamPos"),    L("uFogColor"), L("uFog"),      L("uShadowMap"), L("uSunPicture"),
          L("uShadowFade"), L("uFogLine"),    L("uShadowTexel")};
  return lp;
}

void Renderer::Impl::LetUnusedBuildsGo() {
  std::vector<WarmStep> undone;
  for (auto it = lit.begin(); it != lit.end();) {
    if (it->second.usedInScene >= sceneCount - 1) {
      ++it;
      continue;
    }
    const LitProgram gone = it->second;
    glDeleteProgram(gone.id);
    it = lit.erase(it);
    // Its warm-up steps (plain and see-through) go back to those still to do.
    for (size_t i = 0; i < warmNext;) {
      const WarmStep& w = warmSteps[i];
      if (w.kind == WarmStep::Lit && w.lamps == gone.lampSlots && w.shadowed == gone.shadowed && w.fog == gone.fogMode &&
          w.textured == gone.textured) {
        undone.push_back(w);
        warmSteps.erase(warmSteps.begin() + static_cast<long>(i));
        --warmNext;
      } else {
        ++i;
      }
    }
  }
  if (undone.empty()) return;
  warmSteps.insert(warmSteps.end(), undone.begin(), undone.end());
  OrderWarmUp();
}

int Renderer::Impl::GroupIndex(const std::string& name) {
  for (size_t i = 0; i < groupNames.size(); ++i)
    if (groupNames[i] == name) return static_cast<int>(i);
  groupNames.push_back(name);
  return static_cast<int>(groupNames.size() - 1);
}

int Renderer::Impl::GroupOf(const MeshRenderer& r) {
  if (!r.group.empty()) return GroupIndex(r.group);
  const Transform* t = r.transform();
  while (t && t->parent()) t = t->parent();
  return GroupIndex(t ? t->gameObject()->name.str() : std::string("?"));
}

bool Renderer::Impl::Init() {
  desktop = epoxy_is_desktop_gl();
  compilerCode = std::make_unique<LibraryCode>("libLLVM");
  // The builds every level frame uses, made before the first one.
  for (bool shadowed : {false, true}) LitFor(0, shadowed, 1, false);
  sky = Program(shaders::kSkyVertex, shaders::kSkyFragment, true, "sky");
  particle = Program(shaders::kParticleVertex, shaders::kParticleFragment, true, "particle");
  ui = Program(shaders::kUiVertex, shaders::kUiFragment, false, "ui");
  uiPlain = Program(shaders::kUiVertex, shaders::kUiPlainFragment, false, "ui plain");
  depthOnly = Program(shaders::kDepthVertex, shaders::kDepthFragment, false, "depth");
  depthModel = glGetUniformLocation(depthOnly, "uModel");
  depthViewProj = glGetUniformLocation(depthOnly, "uViewProj");
  flat = Program(shaders::kDepthVertex, shaders::kFlatFragment, false, "flat");
  flatModel = glGetUniformLocation(flat, "uModel");
  flatViewProj = glGetUniformLocation(flat, "uViewProj");
  flatColor = glGetUniformLocation(flat, "uFlatColor");
  glGenVertexArrays(1, &emptyVao);

  glGenVertexArrays(1, &quadVao);
  glGenBuffers(1, &quadVbo);
  glGenBuffers(1, &quadIbo);
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), reinterpret_cast<void*>(offsetof(QuadVertex, col)));
  glBindVertexArray(0);
  EnsureQuadIndices(1024);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex);
  glBindTexture(GL_TEXTURE_2D, whiteTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

  glGenSamplers(5, samplers);
  for (int i = 0; i < 5; ++i) {
    bool mip = i < 2;
    bool repeat = i == 0 || i == 2;
    glSamplerParameteri(samplers[i], GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glSamplerParameteri(samplers[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_T, wrap);
  }

  GLenum err = glGetError();
  if (err != GL_NO_ERROR) Log::Error("renderer: GL error " + std::to_string(err) + " while starting");
  ready = true;
  return true;
}

void Renderer::Impl::FreeBatches() {
  for (Batch& b : batches) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ibo);
  }
  batches.clear();
  batchesValid = false;
}

void Renderer::Impl::Shutdown() {
  if (!ready) return;
  FreeBatches();
  FreeWarmUp();
  for (auto& [k, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes.clear();
  for (auto& [k, t] : textures) {
    glDeleteTextures(1, &t.handle);
    if (auto tex = t.owner.lock()) tex->glHandle = 0;
  }
  textures.clear();
  glDeleteTextures(1, &whiteTex);
  glDeleteSamplers(5, samplers);
  glDeleteVertexArrays(1, &emptyVao);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteBuffers(1, &quadVbo);
  glDeleteBuffers(1, &quadIbo);
  presenter.reset();
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (colorTex) glDeleteTextures(1, &colorTex);
  if (spareColorTex) glDeleteTextures(1, &spareColorTex);
  if (depthRb) glDeleteRenderbuffers(1, &depthRb);
  FreeSceneTarget();
  FreeStillPicture();
  for (GLuint f : {shadowFbo, staticShadowFbo})
    if (f) glDeleteFramebuffers(1, &f);
  for (GLuint t : {shadowTex, staticShadowTex})
    if (t) glDeleteTextures(1, &t);
  for (const auto& [k, lp] : lit) glDeleteProgram(lp.id);
  lit.clear();
  for (GLuint p : {sky, particle, ui, uiPlain, depthOnly, flat}) glDeleteProgram(p);
  ready = false;
}

bool Renderer::Impl::EnsureShadowMap(int size) {
  if (shadowSize < 0) return false;  // this context could not make one: asked once
  if (shadowFbo && size == shadowSize) return true;
  if (!shadowFbo) {
    glGenFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowTex);
    glGenFramebuffers(1, &staticShadowFbo);
    glGenTextures(1, &staticShadowTex);
  }
  staticShadowBuild = -1;
  shadowCopyKept = false;
  bool ok = true;
  for (auto [fbo, tex] : {std::pair{shadowFbo, shadowTex}, std::pair{staticShadowFbo, staticShadowTex}}) {
    SunDepthPicture(fbo, tex, size);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!ok) Log::Error("renderer: no shadow map of " + std::to_string(size) + " pixels; drawing without shadows");
  shadowSize = ok ? size : -1;
  return ok;
}

bool Renderer::Impl::ProbeWindow(Window& window) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint depthBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  if (glGetError() != GL_NO_ERROR || depthBits < 16) return false;
  // A near-black the window would not hold by chance, shown once, then read back after the swap.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(3.f / 255.f, 1.f / 255.f, 2.f / 255.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  window.SwapBuffers();
  uint8_t px[4] = {};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  const bool kept = glGetError() == GL_NO_ERROR && px[0] == 3 && px[1] == 1 && px[2] == 2;
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  return kept;
}

bool Renderer::Impl::WindowFits(int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(w - 1, h - 1, 2, 2);
  glClearColor(3.f / 255.f, 1.f / 255.f, 2.f / 255.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // 2x2 from the corner: what lies outside the picture is left as it was.
  uint8_t px[16];
  std::fill(px, px + 16, uint8_t{0xAB});
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(w - 1, h - 1, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, px);
  if (glGetError() != GL_NO_ERROR || px[0] != 3 || px[1] != 1 || px[2] != 2) return false;
  for (int i = 4; i < 16; ++i)
    if (px[i] != 0xAB) return false;
  return true;
}

void Renderer::Impl::EnsureTarget(int w, int h) {
  if (direct) {
    // Into the window: its own size, and no pictures of ours, unless the presenter's frames come
    // back to them (a level after the menu).
    if (fbo && !presenter) {
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &colorTex);
      glDeleteRenderbuffers(1, &depthRb);
      if (spareColorTex) glDeleteTextures(1, &spareColorTex);
      fbo = colorTex = depthRb = spareColorTex = 0;
      fboW = fboH = 0;
      mainDepth = true;
      frameReady = false;
    }
    if (w != fbW || h != fbH) frameReady = false;
    fbW = w;
    fbH = h;
    target = 0;
    return;
  }
  target = fbo;
  if (fbo && w == fboW && h == fboH) {
    if (w != fbW || h != fbH) frameReady = false;
    fbW = w;
    fbH = h;
    return;
  }
  // The presenter may still be reading the pictures whose storage changes.
  WaitForPresenter();
  if (spareColorTex) glDeleteTextures(1, &spareColorTex);
  spareColorTex = 0;
  if (!fbo) {
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &colorTex);
    glGenRenderbuffers(1, &depthRb);
  }
  // The frame is drawn off screen, then copied to the window, so a screenshot can be taken at
  // any time after the frame and not only between drawing and presenting.
  MakeColour(colorTex, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, mainDepth ? w : 1, mainDepth ? h : 1);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mainDepth ? depthRb : 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("renderer: offscreen frame is incomplete");
  fbW = fboW = w;
  fbH = fboH = h;
  frameReady = false;
  target = fbo;
}

void Renderer::Impl::MakeColour(GLuint tex, int w, int h) const {
  glBindTexture(GL_TEXTURE_2D, tex);
  // Desktop OpenGL lets the pixels lie blue first as the window's do, so a frame drawn here
  // rounds exactly as one drawn into the window, and shows the same.
  if (desktop)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

double Renderer::Impl::TurnColour() {
  if (!spareColorTex) {
    glGenTextures(1, &spareColorTex);
    MakeColour(spareColorTex, fbW, fbH);
  }
  // The picture drawn two frames ago: drawn into again once its showing is over.
  const double waited = presenter->WaitUntilFree(spareColorTex);
  std::swap(colorTex, spareColorTex);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
  // What it holds is not the last frame.
  frameReady = false;
  return waited;
}

Renderer::Size Renderer::SceneSize(int width, int height, float scale) {
  const float s = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.f) : 1.f;
  auto side = [s](int n) { return std::clamp(static_cast<int>(std::lround(static_cast<float>(n) * s)), 1, std::max(n, 1)); };
  return {side(width), side(height)};
}

void Renderer::Impl::UseMainDepth(bool on) {
  if (direct || on == mainDepth) return;
  mainDepth = on;
  // Off, the storage shrinks to a pixel: the interface drawn over a stretched scene needs none.
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, on ? fbW : 1, on ? fbH : 1);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, on ? depthRb : 0);
}

GLuint Renderer::Impl::BindSceneTarget(int W, int H, float scale, Renderer::Size& size) {
  size = SceneSize(W, H, scale);
  UseMainDepth(size == Renderer::Size{W, H});
  if (size == Renderer::Size{W, H}) {
    FreeSceneTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, W, H);
    return target;
  }
  if (!sceneFbo || size.width != sceneW || size.height != sceneH) {
    if (!sceneFbo) {
      glGenFramebuffers(1, &sceneFbo);
      glGenRenderbuffers(1, &sceneColorRb);
      glGenRenderbuffers(1, &sceneDepthRb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width, size.height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepthRb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("renderer: the scene's picture of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                 " is incomplete");
    sceneW = size.width;
    sceneH = size.height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, size.width, size.height);
  return sceneFbo;
}

void Renderer::Impl::ScaleSceneUp(int W, int H, const std::vector<PixelBox>* boxes) {
  if (!sceneFbo) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  if (!boxes) {
    glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  } else {
    glEnable(GL_SCISSOR_TEST);
    for (const PixelBox& b : *boxes) {
      glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
      glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, W, H);
}

bool Renderer::Impl::EnsureStillPicture(GLuint sceneTarget, int w, int h) {
  if (stillFailed) return false;
  if (stillFbo && stillW == w && stillH == h && stillFor == sceneTarget) return true;
  FreeStillPicture();
  // In the scene picture's own formats, so that a copy either way is a copy of memory in a
  // software driver (a copy that converts is a drawing pass over every pixel): the window's colour
  // is four bytes blue first and its depth as the driver reports it; ours RGBA and 24-bit depth.
  GLenum depthFormat = GL_DEPTH_COMPONENT24;
  const bool window = sceneTarget == 0;
  if (window) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depthBits = 0, stencilBits = 0, kind = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &kind);
    if (depthBits == 16) depthFormat = GL_DEPTH_COMPONENT16;
    if (depthBits == 24 && stencilBits == 8) depthFormat = GL_DEPTH24_STENCIL8;
    // A software driver's window may hold 32-bit whole-number depth (desktop OpenGL only has it).
    if (depthBits == 32) depthFormat = kind == GL_FLOAT ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT32;
  }
  glGenFramebuffers(1, &stillFbo);
  glGenTextures(1, &stillColor);
  glGenRenderbuffers(1, &stillDepthRb);
  glBindTexture(GL_TEXTURE_2D, stillColor);
  if ((window || sceneTarget == fbo) && desktop)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, stillDepthRb);
  glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, stillColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, stillDepthRb);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Its cleared depth copied once into the scene picture's (cleared too, this early in the frame)
  // to see that the driver takes the copy.
  while (glGetError() != GL_NO_ERROR) {
  }
  stillW = w;
  stillH = h;
  // The window's rows lie top first in the driver's memory, ours bottom first: copies between the
  // two turn the picture over, so that in memory they do not.
  stillFlipped = window;
  if (ok) {
    glClear(GL_DEPTH_BUFFER_BIT);
    CopyStill(stillFbo, sceneTarget, GL_DEPTH_BUFFER_BIT);
    ok = glGetError() == GL_NO_ERROR;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
  if (!ok) {
    Log::Error("renderer: cannot keep a still picture here; drawing every frame whole");
    FreeStillPicture();
    stillFailed = true;
    return false;
  }
  stillFor = sceneTarget;
  return true;
}

void Renderer::Impl::CopyStill(GLuint from, GLuint to, GLbitfield what) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, stillW, stillH, 0, stillFlipped ? stillH : 0, stillW, stillFlipped ? 0 : stillH, what, GL_NEAREST);
}

void Renderer::Impl::CopyStillBoxInto(GLuint to, const PixelBox& box, GLbitfield what) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  const int y0 = stillFlipped ? stillH - box.y1 : box.y0, y1 = stillFlipped ? stillH - box.y0 : box.y1;
  glBlitFramebuffer(box.x0, y0, box.x1, y1, box.x0, stillFlipped ? box.y1 : box.y0, box.x1, stillFlipped ? box.y0 : box.y1,
                    what, GL_NEAREST);
}

std::vector<PixelBox> Renderer::Impl::InterfaceBoxes(const std::vector<DrawQuad>& quads, const std::vector<GLuint>& tex,
                                                     const std::vector<PixelBox>& boxes, long& pixels) {
  auto same = [&](const DrawnQuad& was, size_t k) {
    const DrawQuad& a = was.quad;
    const DrawQuad& b = quads[k];
    return was.tex == tex[k] && a.texture == b.texture && was.version == (b.texture ? b.texture->version() : 0u) &&
           a.rect == b.rect && a.color == b.color && a.uv == b.uv && a.rotationDegrees == b.rotationDegrees &&
           a.pivot == b.pivot && a.clip == b.clip;
  };
  // What both lists hold at their start and end is drawn in the same order over the same scene;
  // the quads between, old and new, are what changed.
  const size_t n = quads.size(), m = lastQuads.size();
  size_t head = 0, tail = 0;
  while (head < n && head < m && same(lastQuads[head], head)) ++head;
  while (tail < n - head && tail < m - head && same(lastQuads[m - 1 - tail], n - 1 - tail)) ++tail;
  std::vector<PixelBox> changed;
  for (size_t k = head; k < m - tail; ++k)
    if (!lastQuads[k].box.empty()) changed.push_back(lastQuads[k].box);
  for (size_t k = head; k < n - tail; ++k)
    if (!boxes[k].empty()) changed.push_back(boxes[k]);
  JoinBoxes(changed, static_cast<long>(changesW) * changesH / 64, 4);
  std::vector<PixelBox> apart = ApartBoxes(changedBoxes);
  const size_t scenePieces = apart.size();
  apart.insert(apart.end(), changed.begin(), changed.end());
  apart = ApartBoxes(apart);
  // Past the scene's own boxes the scene is the kept picture.
  glDisable(GL_SCISSOR_TEST);
  const std::vector<PixelBox> sceneOnly(apart.begin() + static_cast<std::ptrdiff_t>(scenePieces), apart.end());
  if (sceneFbo)
    ScaleSceneUp(changesW, changesH, &sceneOnly);  // the scene drawn smaller: stretched again there
  else
    for (const PixelBox& b : sceneOnly) CopyStillBoxInto(target, b, GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  pixels = 0;
  for (const PixelBox& b : apart) pixels += b.area();
  return apart;
}

void Renderer::Impl::KeepDrawnQuads(const std::vector<DrawQuad>& quads, const std::vector<GLuint>& tex,
                                    const std::vector<PixelBox>& boxes) {
  lastQuads.resize(quads.size());
  for (size_t k = 0; k < quads.size(); ++k)
    lastQuads[k] = {quads[k], tex[k], quads[k].texture ? quads[k].texture->version() : 0u, boxes[k]};
}

void Renderer::Impl::FindStillSky() {
  stillSkyKnown = false;
  if (!desktop) return;
  std::vector<uint32_t> depth(static_cast<size_t>(stillW) * static_cast<size_t>(stillH));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, stillW, stillH, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
  if (glGetError() != GL_NO_ERROR) return;
  // The sky's pixels' box in each band of columns, then the bands' boxes joined while that adds
  // little.
  constexpr int kBand = 32;
  const int bands = (stillW + kBand - 1) / kBand;
  std::vector<PixelBox> boxes(static_cast<size_t>(bands), PixelBox{stillW, stillH, 0, 0});
  for (int y = 0; y < stillH; ++y) {
    const uint32_t* row = &depth[static_cast<size_t>(y) * static_cast<size_t>(stillW)];
    for (int x = 0; x < stillW; ++x)
      if (row[x] == 0xFFFFFFFFu) {
        PixelBox& b = boxes[static_cast<size_t>(x / kBand)];
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x + 1);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y + 1);
      }
  }
  stillSky.clear();
  for (PixelBox b : boxes) {
    if (b.empty()) continue;
    // Rows kept upside down count from the other end.
    if (stillFlipped) b = PixelBox{b.x0, stillH - b.y1, b.x1, stillH - b.y0};
    stillSky.push_back(b);
  }
  JoinBoxes(stillSky, static_cast<long>(stillW) * stillH / 256, 4);
  stillSkyKnown = true;
}

void Renderer::Impl::FreeStillPicture() {
  stillValid = false;
  stillSkyKnown = false;
  if (!stillFbo) return;
  glDeleteFramebuffers(1, &stillFbo);
  glDeleteTextures(1, &stillColor);
  glDeleteRenderbuffers(1, &stillDepthRb);
  stillFbo = stillColor = stillDepthRb = 0;
  stillW = stillH = 0;
  stillFor = 0;
}

void Renderer::Impl::FreeSceneTarget() {
  if (!sceneFbo) return;
  glDeleteFramebuffers(1, &sceneFbo);
  glDeleteRenderbuffers(1, &sceneColorRb);
  glDeleteRenderbuffers(1, &sceneDepthRb);
  sceneFbo = sceneColorRb = sceneDepthRb = 0;
  sceneW = sceneH = 0;
}

void Renderer::Impl::EnsureQuadIndices(size_t quads) {
  if (quads <= quadCapacity) return;
  size_t cap = std::max(quads, quadCapacity * 2);
  std::vector<uint32_t> idx;
  idx.reserve(cap * 6);
  for (uint32_t q = 0; q < cap; ++q) {
    uint32_t b = q * 4;
    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  quadCapacity = cap;
}

namespace {
// Uploads the smaller levels of a picture whose sides are powers of two, each the 2x2 average of
// the one above (what the driver's own mipmaps are), made here: a software driver makes them by
// drawing, and the first time it compiles its drawing program, which stalled the first frame of a
// level for a tenth of a second. False for other sizes, which the driver then makes.
bool UploadMipmaps(int w, int h, const std::vector<uint8_t>& level0) {
  auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
  if (!pow2(w) || !pow2(h)) return false;
  std::vector<uint8_t> above(level0.begin(), level0.begin() + static_cast<long>(static_cast<size_t>(w) * h * 4));
  std::vector<uint8_t> below;
  for (int level = 1; w > 1 || h > 1; ++level) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    below.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int px, int py) { return static_cast<int>(above[(static_cast<size_t>(py) * w + px) * 4 + c]); };
          below[(static_cast<size_t>(y) * nw + x) * 4 + c] =
              static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
        }
      }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
    above.swap(below);
    w = nw;
    h = nh;
  }
  return true;
}

// Adds the indices [first, first + count) to runs of a buffer's indices (count, byte offset), joined
// to the last run where they follow on from it, so the driver gets as few runs as possible.
uintptr_t IndexBytes(GLenum type) { return type == GL_UNSIGNED_SHORT ? sizeof(uint16_t) : sizeof(uint32_t); }

void AppendRun(std::vector<GLsizei>& counts, std::vector<const void*>& offsets, GLsizei first, GLsizei count, GLenum type) {
  const uintptr_t size = IndexBytes(type);
  const uintptr_t at = static_cast<uintptr_t>(first) * size;
  if (!counts.empty() && reinterpret_cast<uintptr_t>(offsets.back()) + static_cast<uintptr_t>(counts.back()) * size == at) {
    counts.back() += count;
    return;
  }
  counts.push_back(count);
  offsets.push_back(reinterpret_cast<const void*>(at));
}

// Draws runs of the bound vertex array's indices: one multi-draw on desktop GL, a draw a run on ES.
void DrawIndexRuns(const std::vector<GLsizei>& counts, const std::vector<const void*>& offsets, bool multiDraw, GLenum type) {
  const GLsizei n = static_cast<GLsizei>(counts.size());
  if (n == 1) {
    glDrawElements(GL_TRIANGLES, counts[0], type, offsets[0]);
  } else if (n > 1 && multiDraw) {
    glMultiDrawElements(GL_TRIANGLES, counts.data(), type, offsets.data(), n);
  } else {
    for (size_t i = 0; i < counts.size(); ++i) glDrawElements(GL_TRIANGLES, counts[i], type, offsets[i]);
  }
}

// How a mesh buffer's vertices lie in it. Packed (PackedVertex): the normal in ten bits a
// component, and the picture's coordinates only where a picture reads them; unpacked, as GpuVertex.
struct MeshFormat {
  bool packed = false;
  bool withUv = true;
};

void SetupMeshVao(GLuint vao, GLuint vbo, GLuint ibo, MeshFormat f = {}) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  const auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(3);
  if (f.packed) {
    const GLsizei stride = static_cast<GLsizei>(PackedVertex::Stride(f.withUv));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(PackedVertex::kPosition));
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, at(PackedVertex::kNormal));
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(PackedVertex::kColor));
    // Without them the shader reads the attribute's constant value, zero, as the coordinates were.
    if (f.withUv) {
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(PackedVertex::kUv));
    } else {
      glDisableVertexAttribArray(2);
    }
    return;
  }
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), at(offsetof(GpuVertex, pos)));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), at(offsetof(GpuVertex, nrm)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex), at(offsetof(GpuVertex, uv)));
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex), at(offsetof(GpuVertex, col)));
}

bool AnyUv(const std::vector<GpuVertex>& verts) {
  return std::any_of(verts.begin(), verts.end(), [](const GpuVertex& v) { return v.uv[0] != 0.f || v.uv[1] != 0.f; });
}

// Puts the vertices into the bound array buffer in format `f`; the bytes handed over.
size_t UploadVertices(const std::vector<GpuVertex>& verts, MeshFormat f) {
  if (!f.packed) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(GpuVertex)), verts.data(), GL_STATIC_DRAW);
    return verts.size() * sizeof(GpuVertex);
  }
  const size_t stride = PackedVertex::Stride(f.withUv);
  std::vector<uint8_t> bytes(verts.size() * stride);
  uint8_t* out = bytes.data();
  for (const GpuVertex& v : verts) {
    const uint32_t n = PackNormal(Vector3(v.nrm[0], v.nrm[1], v.nrm[2]));
    std::memcpy(out + PackedVertex::kPosition, v.pos, sizeof v.pos);
    std::memcpy(out + PackedVertex::kNormal, &n, sizeof n);
    std::memcpy(out + PackedVertex::kColor, v.col, sizeof v.col);
    if (f.withUv) std::memcpy(out + PackedVertex::kUv, v.uv, sizeof v.uv);
    out += stride;
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
  return bytes.size();
}

// Puts the indices into the bound element buffer, in 16 bits where `narrow` and the buffer's
// `vertexCount` allow; their type, and in `bytes` the bytes handed over.
GLenum UploadIndices(const std::vector<uint32_t>& indices, size_t vertexCount, bool narrow, size_t& bytes) {
  if (narrow && FitsShortIndices(vertexCount)) {
    const std::vector<uint16_t> shorts = ShortIndices(indices);
    bytes = shorts.size() * sizeof(uint16_t);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), shorts.data(), GL_STATIC_DRAW);
    return GL_UNSIGNED_SHORT;
  }
  bytes = indices.size() * sizeof(uint32_t);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), indices.data(), GL_STATIC_DRAW);
  return GL_UNSIGNED_INT;
}

// Appends a mesh's vertices, placed by `m` and tinted by the material-independent vertex colour.
void AppendVertices(std::vector<GpuVertex>& out, const Mesh& mesh, const glm::mat4* m) {
  glm::mat3 nm = m ? glm::transpose(glm::inverse(glm::mat3(*m))) : glm::mat3(1.f);
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    GpuVertex v{};
    Vector3 p = m ? Vector3(*m * Vector4(mesh.vertices[i], 1.f)) : mesh.vertices[i];
    Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec::up;
    if (m) n = Vec::Normalized(nm * n);
    Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vector2(0.f);
    Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
    std::memcpy(v.pos, &p, sizeof v.pos);
    std::memcpy(v.nrm, &n, sizeof v.nrm);
    std::memcpy(v.uv, &uv, sizeof v.uv);
    v.col[0] = ToByte(c.r);
    v.col[1] = ToByte(c.g);
    v.col[2] = ToByte(c.b);
    v.col[3] = ToByte(c.a);
    out.push_back(v);
  }
}
}  // namespace

void Renderer::Impl::PlanWarmUp() {
  // The depth-only and flat passes, the falling rain or snow, and every lit build a level's town
  // asks for in both of its fogs (none and linear): lamps in reach, in and out of the sun's
  // shadows, plain and textured, and the see-through pass. OrderWarmUp puts the likeliest first.
  using K = WarmStep;
  warmSteps = {{K::DepthPrepass}, {K::SunDepth}, {K::Flat}, {K::Particles}};
  for (int fog : {1, 0}) {
    for (int lamps : {0, 2, 4, 8, kMaxPointLights})
      for (bool shadowed : {true, false})
        for (bool textured : {false, true}) warmSteps.push_back({K::Lit, lamps, shadowed, textured, false, fog});
    for (bool shadowed : {true, false})
      for (bool textured : {false, true}) warmSteps.push_back({K::Lit, 0, shadowed, textured, true, fog});
  }
  warmNext = 0;
  OrderWarmUp();
  MakeWarmTargets();
}

void Renderer::Impl::MakeWarmTargets() {
  // The sun's picture is not a power of two a side (see Render); neither is its stand-in.
  glGenTextures(1, &warmSunTex);
  glGenFramebuffers(1, &warmSunFbo);
  SunDepthPicture(warmSunFbo, warmSunTex, 3);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A town picture: a power of two a side, with its smaller levels.
  std::vector<uint8_t> grey(4 * 4 * 4, 128);
  glGenTextures(1, &warmTex);
  glBindTexture(GL_TEXTURE_2D, warmTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
  UploadMipmaps(4, 4, grey);
  glBindTexture(GL_TEXTURE_2D, 0);
  // One triangle right of the view, with every matrix the identity.
  warmTri.assign(3, GpuVertex{});
  const float corners[3][2] = {{2.f, -1.f}, {6.f, -1.f}, {2.f, 3.f}};
  for (int i = 0; i < 3; ++i) {
    warmTri[i].pos[0] = corners[i][0];
    warmTri[i].pos[1] = corners[i][1];
    warmTri[i].nrm[1] = 1.f;
    std::fill(warmTri[i].col, warmTri[i].col + 4, uint8_t{255});
  }
  const uint32_t idx[3] = {0, 1, 2};
  glGenVertexArrays(1, &warmVao);
  glGenBuffers(1, &warmVbo);
  glGenBuffers(1, &warmIbo);
  SetupMeshVao(warmVao, warmVbo, warmIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
  warmFormat = -1;
  UseWarmFormat(false);
  glBindVertexArray(0);
}

void Renderer::Impl::UseWarmFormat(bool withUv) {
  const int key = (packVertices ? 2 : 0) + (withUv ? 1 : 0);
  if (key == warmFormat) return;
  const MeshFormat f{packVertices, !packVertices || withUv};
  SetupMeshVao(warmVao, warmVbo, warmIbo, f);
  UploadVertices(warmTri, f);
  warmFormat = key;
}

int Renderer::Impl::WarmTier(const WarmStep& s) const {
  // What the first frame of a level most likely draws comes first: the passes (0), then no lamp or
  // two in the coming fog (1), the same in the other fog (2), then more lamps (3, 4), the
  // see-through pass last (5, 6); the falling rain or snow only where there is fog (1, else 4).
  if (s.kind == WarmStep::Particles) return warmFogFirst ? 1 : 4;
  if (s.kind != WarmStep::Lit) return 0;
  const bool near = s.lamps == 0 || s.lamps == 2;
  const int rank = s.seeThrough ? 3 : near ? 1 : 2;
  return rank * 2 - ((s.fog == 1) == warmFogFirst ? 1 : 0);
}

void Renderer::Impl::OrderWarmUp() {
  std::stable_sort(warmSteps.begin() + static_cast<long>(warmNext), warmSteps.end(),
                   [&](const WarmStep& a, const WarmStep& b) { return WarmTier(a) < WarmTier(b); });
}

void Renderer::Impl::RunWarmSteps(double budgetMs, int tier, bool prepass, bool prepassNearOnly) {
  const auto start = std::chrono::steady_clock::now();
  if (!warmSunFbo && warmNext < warmSteps.size()) MakeWarmTargets();  // steps handed back after it was done
  while (warmNext < warmSteps.size() && WarmTier(warmSteps[warmNext]) <= tier &&
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() < budgetMs)
  {
    const WarmStep& step = warmSteps[warmNext++];
    RunWarmStep(step, prepass);
    // A pre-pass of the near surfaces only: the far ones are lit with the depth test alone, in the
    // states of a frame without it.
    if (prepassNearOnly && step.kind == WarmStep::Lit) RunWarmStep(step, false);
  }
  // Back to what a frame starts from.
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindSampler(1, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindSampler(0, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (warmNext >= warmSteps.size()) FreeWarmUp();
}

void Renderer::Impl::RunWarmStep(const WarmStep& step, bool prepass) {
  const glm::mat4 one(1.f);
  const glm::mat3 one3(1.f);
  glBindFramebuffer(GL_FRAMEBUFFER, step.kind == WarmStep::SunDepth ? warmSunFbo : sceneFbo ? sceneFbo : target);
  glViewport(0, 0, step.kind == WarmStep::SunDepth ? 3 : 1, step.kind == WarmStep::SunDepth ? 3 : 1);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  // The states each pass of a frame draws with, as Render sets them.
  switch (step.kind) {
    case WarmStep::DepthPrepass:
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      [[fallthrough]];
    case WarmStep::SunDepth:
      if (step.kind == WarmStep::SunDepth) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.f);
      }
      glUseProgram(depthOnly);
      glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, &one[0][0]);
      glUniformMatrix4fv(depthModel, 1, GL_FALSE, &one[0][0]);
      break;
    case WarmStep::Flat:
      glUseProgram(flat);
      glUniformMatrix4fv(flatViewProj, 1, GL_FALSE, &one[0][0]);
      glUniformMatrix4fv(flatModel, 1, GL_FALSE, &one[0][0]);
      glUniform4f(flatColor, 1.f, 1.f, 1.f, 1.f);
      break;
    case WarmStep::Particles: {
      // Camera-facing quads through the streamed quad buffer (each frame fills it before drawing),
      // blended, over both faces, testing depth without writing it.
      glUseProgram(particle);
      glUniformMatrix4fv(glGetUniformLocation(particle, "uViewProj"), 1, GL_FALSE, &one[0][0]);
      glUniform4f(glGetUniformLocation(particle, "uFog"), 1.f, 0.f, 0.f, 1.f);
      QuadVertex quad[4] = {};
      const float corners[4][2] = {{2.f, -1.f}, {3.f, -1.f}, {3.f, 1.f}, {2.f, 1.f}};  // right of the view
      for (int i = 0; i < 4; ++i) {
        quad[i].pos[0] = corners[i][0];
        quad[i].pos[1] = corners[i][1];
        quad[i].uv[0] = corners[i][0] * 0.5f + 0.5f;
        quad[i].uv[1] = corners[i][1] * 0.5f + 0.5f;
        std::fill(quad[i].col, quad[i].col + 4, uint8_t{255});
      }
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glBindVertexArray(quadVao);
      glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
      glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
      return;
    }
    case WarmStep::Lit: {
      LitProgram& lp = LitFor(step.lamps, step.shadowed, step.fog, step.textured);
      glUseProgram(lp.id);
      // Whatever a frame then finds in these uniforms it sets again first.
      lp.preparedFrame = -1;
      lp.boundLamps = ~0u;
      const LitUniforms& u = lp.u;
      glUniformMatrix4fv(u.model, 1, GL_FALSE, &one[0][0]);
      glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, &one3[0][0]);
      glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &one[0][0]);
      glUniform1i(u.tex, 0);
      if (u.shadowMap >= 0) {
        glUniform1i(u.shadowMap, 1);
        glUniformMatrix4fv(u.sunPicture, 1, GL_FALSE, &one[0][0]);
      }
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, step.shadowed ? warmSunTex : 0);
      glBindSampler(1, 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, step.textured ? warmTex : whiteTex);
      glBindSampler(0, step.textured ? samplers[0] : samplers[4]);
      if (step.seeThrough) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      } else if (prepass) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
      }
      break;
    }
  }
  UseWarmFormat(step.kind == WarmStep::Lit && step.textured);
  glBindVertexArray(warmVao);
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
}

void Renderer::Impl::FreeWarmUp() {
  if (warmSunFbo) glDeleteFramebuffers(1, &warmSunFbo);
  for (GLuint t : {warmSunTex, warmTex})
    if (t) glDeleteTextures(1, &t);
  if (warmVao) glDeleteVertexArrays(1, &warmVao);
  for (GLuint b : {warmVbo, warmIbo})
    if (b) glDeleteBuffers(1, &b);
  warmSunFbo = warmSunTex = warmTex = warmVao = warmVbo = warmIbo = 0;
  warmFormat = -1;
  std::vector<GpuVertex>().swap(warmTri);
}

Renderer::Impl::GpuMesh& Renderer::Impl::Upload(const std::shared_ptr<Mesh>& m) {
  GpuMesh& g = meshes[m.get()];
  // A new mesh at the address of a freed one must not reuse its buffers' contents.
  bool sameOwner = !g.owner.expired() && g.owner.lock() == m;
  if (g.vao && sameOwner && g.version == m->version() && g.packed == packVertices) return g;
  m->Restore();
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  std::vector<GpuVertex> verts;
  verts.reserve(m->vertices.size());
  AppendVertices(verts, *m, nullptr);
  // The mesh may be drawn with any material: its coordinates stay unless they are all zero.
  const MeshFormat format{packVertices, !packVertices || AnyUv(verts)};
  SetupMeshVao(g.vao, g.vbo, g.ibo, format);
  g.vertexBytes = UploadVertices(verts, format);
  // A moving mesh is drawn whole: its parts' stand-ins are left out.
  std::vector<uint32_t> whole;
  const std::vector<uint32_t>* indices = &m->triangles;
  if (!m->parts.empty()) {
    std::vector<bool> standIn(m->triangles.size(), false);
    for (const MeshPart& part : m->parts) {
      for (uint32_t i = part.standInFirst; i < part.standInFirst + part.standInCount && i < standIn.size(); ++i) standIn[i] = true;
      for (uint32_t i = part.farFirst; i < part.farFirst + part.farCount && i < standIn.size(); ++i) standIn[i] = true;
    }
    for (size_t i = 0; i < m->triangles.size(); ++i)
      if (!standIn[i]) whole.push_back(m->triangles[i]);
    indices = &whole;
  }
  g.indexType = UploadIndices(*indices, verts.size(), packVertices, g.indexBytes);
  glBindVertexArray(0);
  g.packed = packVertices;
  g.owner = m;
  g.version = m->version();
  g.indexCount = static_cast<GLsizei>(indices->size());
  return g;
}

const std::shared_ptr<Mesh>& Renderer::Impl::CoarseOf(const std::shared_ptr<Mesh>& m, float cell, CoarseUse use) {
  CoarseMesh& c = coarse[static_cast<int>(use)][m.get()];
  if (!c.mesh || c.owner.expired() || c.owner.lock() != m || c.version != m->version() || c.cell != cell) {
    m->Restore();
    c.mesh = m->Simplified(cell);
    c.owner = m;
    c.version = m->version();
    c.cell = cell;
  }
  return c.mesh;
}

bool Renderer::Impl::Uploaded(const std::shared_ptr<Texture>& t) const {
  auto known = textures.find(t.get());
  return known != textures.end() && known->second.handle && !known->second.owner.expired() &&
         known->second.owner.lock() == t && known->second.version == t->version();
}

bool Renderer::Impl::HasPicture(const std::shared_ptr<Texture>& t) const {
  if (!t || t->width() <= 0 || t->height() <= 0) return false;
  // A picture on the GPU may have let its pixels go: asking for them would read it again.
  return Uploaded(t) ||
         t->pixels().size() >= static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4;
}

long Renderer::Impl::DrawPlaced(const MeshRenderer& r, GLint modelUniform, const std::shared_ptr<Mesh>* mesh) {
  const glm::mat4& m = r.localToWorld();
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
  if (mirrored) glFrontFace(GL_CCW);
  glUniformMatrix4fv(modelUniform, 1, GL_FALSE, &m[0][0]);
  GpuMesh& g = Upload(mesh ? *mesh : r.mesh);
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.indexCount, g.indexType, nullptr);
  if (mirrored) glFrontFace(GL_CW);
  return g.indexCount / 3;
}

GLuint Renderer::Impl::TextureFor(const std::shared_ptr<Texture>& t, bool forUi, GLuint& sampler) {
  auto white = [&] {
    sampler = samplers[4];
    return whiteTex;
  };
  if (!t || t->width() <= 0 || t->height() <= 0) return white();
  const bool current = Uploaded(t);
  auto known = textures.find(t.get());
  // The pixels are looked at only to upload them: once on the GPU, the picture may let them go.
  if (!current && t->pixels().size() < static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4)
    return white();
  GpuTexture& g = current ? known->second : textures[t.get()];
  bool sameOwner = !g.owner.expired() && g.owner.lock() == t;
  if (!current) {
    if (!g.handle) glGenTextures(1, &g.handle);
    // Mipmaps for pictures first seen on 3D surfaces; interface pictures (text that changes
    // often) stay single-level.
    if (!sameOwner) g.mips = !forUi && t->mipmaps;
    glBindTexture(GL_TEXTURE_2D, g.handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!g.mips) {
      // Said before the pixels go up: the driver would otherwise set aside room for the smaller
      // levels of a picture that never has them (the samplers decide how it is filtered).
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    if (g.mips && !UploadMipmaps(t->width(), t->height(), t->pixels())) glGenerateMipmap(GL_TEXTURE_2D);
    g.shapeKnown = forUi;
    g.shape = forUi ? PictureShape::Of(t->width(), t->height(), t->pixels()) : PictureShape{};
    g.owner = t;
    g.version = t->version();
    t->glHandle = g.handle;
    t->uploadedVersion = g.version;
    t->ReleasePixels();
  }
  g.undrawn = preparingPictures && (g.undrawn || !current);
  if (forUi)
    sampler = samplers[4];
  else
    sampler = samplers[(g.mips ? 0 : 2) + (t->repeat ? 0 : 1)];
  return g.handle;
}

void Renderer::Impl::LetUndrawnPicturesGo(const UiDrawList& shown) {
  if (picturesPreparedFrame < 0 || frame <= picturesPreparedFrame) return;
  picturesPreparedFrame = -1;
  std::vector<const Texture*> kept;
  for (const DrawQuad& q : shown.quads()) kept.push_back(q.texture.get());
  std::sort(kept.begin(), kept.end());
  for (auto it = textures.begin(); it != textures.end();) {
    const GpuTexture& g = it->second;
    const std::shared_ptr<Texture> t = g.owner.lock();
    if (g.undrawn && t && static_cast<long>(t->width()) * t->height() >= kLargePicturePixels &&
        !std::binary_search(kept.begin(), kept.end(), t.get())) {
      glDeleteTextures(1, &g.handle);
      t->glHandle = 0;
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  // The driver's copies go back to the heap, where the first frame's growth takes them up. Not
  // trimmed: handing the heap's free pages back here made the first frame fault them in again
  // (37-54 ms against 27-33 ms for a level's first frame).
}

const PictureShape* Renderer::Impl::ShapeOf(const std::shared_ptr<Texture>& t) const {
  if (!t || !Uploaded(t)) return nullptr;
  auto it = textures.find(t.get());
  return it != textures.end() && it->second.shapeKnown ? &it->second.shape : nullptr;
}

void Renderer::Impl::Sweep() {
  for (auto& copies : coarse)
    for (auto it = copies.begin(); it != copies.end();) it = it->second.owner.expired() ? copies.erase(it) : std::next(it);
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.handle);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
}

uint64_t Renderer::Impl::StaticSignature() const {
  // Order-free sum of what each static renderer contributes, so any appearance, removal, move or
  // material change shows up without keeping a copy of the list.
  uint64_t sum = 0, mix = 0, count = 0;
  // The town's pieces share a few parents: each parent's version is worked out once.
  const unsigned long sweep = Transform::BeginSweep();
  for (const MeshRenderer* r : MeshRenderer::All()) {
    if (!r->isStatic || !r->visible()) continue;
    uint64_t h = reinterpret_cast<uintptr_t>(r);
    h ^= static_cast<uint64_t>(r->transform()->VersionInSweep(sweep)) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(r->materials[0].get()) * 0xC2B2AE3D27D4EB4Full;
    h ^= r->materials[0]->mainTexture ? 0x27D4EB2F165667C5ull : 0u;  // the merged buffer keeps coordinates for a picture
    h ^= reinterpret_cast<uintptr_t>(r->mesh.get()) * 0x165667B19E3779F9ull + r->mesh->version();
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    sum += h;
    mix ^= h * 31u;
    ++count;
  }
  return sum ^ (mix << 1) ^ (count * 0x94D049BB133111EBull);
}

void Renderer::Impl::BuildBatches(float cellSize) {
  FreeBatches();
  // Merge by material and by square cells of the ground, cutting meshes by triangle, so a material
  // costs a call per cell and what lies outside the view (or the sun's box, or a lamp's reach)
  // is left out cell by cell, however the town was put together. A mesh's parts stay whole, in
  // the cell of their centre, each with its place in the merged buffer so it can be judged alone.
  struct Key {
    const Material* mat;
    int cx, cz;
    bool operator<(const Key& o) const {
      if (mat != o.mat) return mat < o.mat;
      if (cx != o.cx) return cx < o.cx;
      return cz < o.cz;
    }
  };
  struct Pending {
    std::shared_ptr<Material> material;
    std::vector<GpuVertex> verts;
    std::vector<uint32_t> idx, partIdx, standInIdx, farIdx;  // drawn always; the parts'; their stand-ins'; far looks'
    std::vector<int> idxGroups;  // the group of each triangle of idx
    std::vector<BatchPart> parts;  // offsets into partIdx and standInIdx until the buffer is laid out
    Bounds bounds;
    bool any = false;
    int objects = 0;
    std::vector<std::pair<int, long>> groupTriangles;
    void Include(const Bounds& b) {
      if (any)
        bounds.Encapsulate(b);
      else
        bounds = b;
      any = true;
    }
  };
  std::map<Key, Pending> groups;
  std::vector<GpuVertex> placed;
  std::vector<Vector3> positions;
  std::vector<uint32_t> tris, remap;
  std::vector<bool> inPart;
  const float inv = 1.f / std::max(cellSize, 1e-3f);
  for (const MeshRenderer* r : MeshRenderer::All()) {
    if (!r->isStatic || !r->visible()) continue;
    // A mesh that let its arrays go after the last merge makes them again for this one.
    r->mesh->Restore();
    const glm::mat4& m = r->localToWorld();
    const Mesh& mesh = *r->mesh;
    placed.clear();
    AppendVertices(placed, mesh, &m);
    positions.resize(placed.size());
    for (size_t i = 0; i < placed.size(); ++i) positions[i] = Vector3(placed[i].pos[0], placed[i].pos[1], placed[i].pos[2]);
    // A mirroring transform turns the winding over; put it back.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
    const auto winding = [&](std::vector<uint32_t>& t) {
      if (mirrored)
        for (size_t i = 0; i + 2 < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
    };
    // The triangles in no part, cut by cell.
    // A static object with a stand-in of its own making is one part, whole.
    const std::vector<MeshPart>* parts = &mesh.parts;
    std::vector<MeshPart> whole;
    if (parts->empty() && (r->standInCell > 0.f || r->detailSize > 0.f)) {
      MeshPart p;
      p.count = static_cast<uint32_t>(mesh.triangles.size());
      p.bounds = mesh.bounds();
      p.coarseCount = r->standInCell > 0.f ? p.count : 0;
      p.coarseCell = r->standInCell;
      p.farCoarseCell = r->standInCell > 0.f ? r->farCell : 0.f;
      p.size = r->detailSize;
      p.omitWhenSmall = r->standInCell <= 0.f;
      whole.push_back(p);
      parts = &whole;
    }
    if (parts->empty()) {
      tris = mesh.triangles;
    } else {
      inPart.assign(mesh.triangles.size(), false);
      for (const MeshPart& part : *parts) {
        for (uint32_t i = part.first; i < part.first + part.count && i < inPart.size(); ++i) inPart[i] = true;
        for (uint32_t i = part.standInFirst; i < part.standInFirst + part.standInCount && i < inPart.size(); ++i)
          inPart[i] = true;
        for (uint32_t i = part.farFirst; i < part.farFirst + part.farCount && i < inPart.size(); ++i) inPart[i] = true;
      }
      tris.clear();
      for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
        if (!inPart[i]) tris.insert(tris.end(), {mesh.triangles[i], mesh.triangles[i + 1], mesh.triangles[i + 2]});
    }
    winding(tris);
    bool counted = false;  // a renderer cut into several cells counts once, in its first
    const int group = GroupOf(*r);
    auto tally = [&](Pending& p, long triangles) {
      auto g = std::find_if(p.groupTriangles.begin(), p.groupTriangles.end(), [&](const auto& e) { return e.first == group; });
      if (g == p.groupTriangles.end())
        p.groupTriangles.emplace_back(group, triangles);
      else
        g->second += triangles;
      if (!counted) ++p.objects;
      counted = true;
    };
    for (CellPiece& piece : SplitIntoCells(positions, tris, Vector3(0.f), cellSize)) {
      Pending& p = groups[Key{r->materials[0].get(), piece.cx, piece.cz}];
      p.material = r->materials[0];
      remap.assign(placed.size(), ~0u);
      for (uint32_t v : piece.triangles) {
        if (remap[v] == ~0u) {
          remap[v] = static_cast<uint32_t>(p.verts.size());
          p.verts.push_back(placed[v]);
        }
        p.idx.push_back(remap[v]);
      }
      p.idxGroups.resize(p.idx.size() / 3, group);
      p.Include(piece.bounds);
      tally(p, static_cast<long>(piece.triangles.size() / 3));
    }
    // Each part whole, in the cell of its centre.
    for (const MeshPart& part : *parts) {
      const Bounds world = TransformBounds(m, part.bounds);
      Pending& p = groups[Key{r->materials[0].get(), static_cast<int>(std::floor(world.center.x * inv)),
                              static_cast<int>(std::floor(world.center.z * inv))}];
      p.material = r->materials[0];
      std::unordered_map<uint32_t, uint32_t> local;
      auto copy = [&](uint32_t first, uint32_t count, std::vector<uint32_t>& into) {
        const uint32_t at = static_cast<uint32_t>(into.size());
        std::vector<uint32_t> t;
        for (uint32_t i = first; i < first + count && i < mesh.triangles.size(); ++i) {
          const uint32_t v = mesh.triangles[i];
          if (v >= placed.size()) return at;
          t.push_back(v);
        }
        t.resize(t.size() / 3 * 3);
        winding(t);
        for (uint32_t v : t) {
          auto [it, fresh] = local.try_emplace(v, static_cast<uint32_t>(p.verts.size()));
          if (fresh) p.verts.push_back(placed[v]);
          into.push_back(it->second);
        }
        return at;
      };
      BatchPart bp;
      bp.first = static_cast<GLsizei>(copy(part.first, part.count, p.partIdx));
      bp.count = static_cast<GLsizei>(p.partIdx.size()) - bp.first;
      bp.standInFirst = static_cast<GLsizei>(copy(part.standInFirst, part.standInCount, p.standInIdx));
      // The coarse copies that also stand in for it, made here so that nothing without a picture
      // pays for them.
      auto coarsened = [&](float cell, std::vector<uint32_t>& into) {
        Mesh fine;
        std::unordered_map<uint32_t, uint32_t> at;
        for (uint32_t i = part.coarseFirst; i < part.coarseFirst + part.coarseCount && i < mesh.triangles.size(); ++i) {
          const uint32_t v = mesh.triangles[i];
          if (v >= placed.size()) break;
          auto [it, fresh] = at.try_emplace(v, static_cast<uint32_t>(fine.vertices.size()));
          if (fresh) {
            const GpuVertex& g = placed[v];
            fine.vertices.emplace_back(g.pos[0], g.pos[1], g.pos[2]);
            fine.normals.emplace_back(g.nrm[0], g.nrm[1], g.nrm[2]);
            fine.uv.emplace_back(g.uv[0], g.uv[1]);
            fine.colors.emplace_back(g.col[0] / 255.f, g.col[1] / 255.f, g.col[2] / 255.f, g.col[3] / 255.f);
          }
          fine.triangles.push_back(it->second);
        }
        fine.triangles.resize(fine.triangles.size() / 3 * 3);
        auto coarse = fine.Simplified(cell);
        coarse->OrientToNormals();
        const uint32_t base = static_cast<uint32_t>(p.verts.size());
        AppendVertices(p.verts, *coarse, nullptr);
        for (uint32_t v : coarse->triangles) into.push_back(base + v);
      };
      if (part.coarseCount > 0 && part.coarseCell > 0.f) coarsened(part.coarseCell, p.standInIdx);
      bp.standInCount = static_cast<GLsizei>(p.standInIdx.size()) - bp.standInFirst;
      bp.farFirst = static_cast<GLsizei>(copy(part.farFirst, part.farCount, p.farIdx));
      if (part.farCount == 0 && part.coarseCount > 0 && part.farCoarseCell > 0.f) coarsened(part.farCoarseCell, p.farIdx);
      bp.farCount = static_cast<GLsizei>(p.farIdx.size()) - bp.farFirst;
      bp.bounds = world;
      bp.size = part.size > 0.f ? part.size : 2.f * std::max({world.extents.x, world.extents.y, world.extents.z});
      bp.omitWhenSmall = part.omitWhenSmall && bp.standInCount == 0;
      bp.hideSize = part.hideSize;
      bp.group = group;
      if (bp.count == 0) continue;
      p.parts.push_back(bp);
      p.Include(world);
      if (!counted) ++p.objects;
      counted = true;
    }
  }
  for (auto& [k, p] : groups) {
    Batch b;
    b.material = p.material;
    b.bounds = p.bounds;
    b.objects = p.objects;
    b.groupTriangles = std::move(p.groupTriangles);
    // Laid out as what is always drawn, then the parts, then their stand-ins, then their far
    // looks: with every part whole, or every part as its stand-in, the batch is still one or two runs.
    b.wholeCount = static_cast<GLsizei>(p.idx.size());
    const GLsizei standInsAt = b.wholeCount + static_cast<GLsizei>(p.partIdx.size());
    const GLsizei farAt = standInsAt + static_cast<GLsizei>(p.standInIdx.size());
    for (BatchPart& bp : p.parts) {
      bp.first += b.wholeCount;
      bp.standInFirst += standInsAt;
      bp.farFirst += farAt;
    }
    b.parts = std::move(p.parts);
    b.stretches = CutIntoStretches(p.verts, p.idx, kStretchSize, &p.idxGroups);
    p.idx.insert(p.idx.end(), p.partIdx.begin(), p.partIdx.end());
    p.idx.insert(p.idx.end(), p.standInIdx.begin(), p.standInIdx.end());
    p.idx.insert(p.idx.end(), p.farIdx.begin(), p.farIdx.end());
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    // The picture's coordinates only where its material has a picture to read with them (a
    // material that gains one changes the static signature, and the town is merged again).
    const MeshFormat format{packVertices, !packVertices || (b.material->mainTexture && AnyUv(p.verts))};
    SetupMeshVao(b.vao, b.vbo, b.ibo, format);
    b.vertexBytes = UploadVertices(p.verts, format);
    b.indexType = UploadIndices(p.idx, p.verts.size(), packVertices, b.indexBytes);
    glBindVertexArray(0);
    b.indexCount = standInsAt;  // whole, every part as it is
    // The driver holds its own copy now: let this one go before the next group is handed over.
    std::vector<GpuVertex>().swap(p.verts);
    std::vector<uint32_t>().swap(p.idx);
    std::vector<uint32_t>().swap(p.partIdx);
    std::vector<uint32_t>().swap(p.standInIdx);
    std::vector<int>().swap(p.idxGroups);
    std::vector<uint32_t>().swap(p.farIdx);
    batches.push_back(std::move(b));
  }
  // The merged buffers hold what is drawn now: the meshes that can be made again let their arrays
  // go until the next merge (the town's pieces, most of the game's own memory in a level);
  // whatever else needs them (an upload, a stand-in) makes them again.
  bool released = false;
  for (const MeshRenderer* r : MeshRenderer::All())
    if (r->isStatic && r->visible()) released |= r->mesh->ReleaseArrays();
#if defined(__GLIBC__)
  // They were made on the loading thread, in a malloc arena of its own that no later allocation
  // of this thread reuses: hand the freed pages back.
  if (released) malloc_trim(0);
#endif
  batchesValid = true;
  ++batchBuilds;
}

std::vector<Renderer::Impl::Batch::Stretch> Renderer::Impl::CutIntoStretches(const std::vector<GpuVertex>& verts,
                                                                             const std::vector<uint32_t>& idx, float size,
                                                                             const std::vector<int>* groups) {
  // Greedy, in the order given (a mesh's triangles lie mostly next to the one before): a stretch
  // grows while its box stays within `size` across, so the picture is drawn in the same order.
  std::vector<Batch::Stretch> out;
  Vector3 lo(0.f), hi(0.f);
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    Vector3 tlo(std::numeric_limits<float>::infinity()), thi(-std::numeric_limits<float>::infinity());
    for (size_t k = 0; k < 3; ++k) {
      const float* p = verts[idx[t + k]].pos;
      const Vector3 v(p[0], p[1], p[2]);
      tlo = glm::min(tlo, v);
      thi = glm::max(thi, v);
    }
    const Vector3 nlo = glm::min(lo, tlo), nhi = glm::max(hi, thi);
    const int group = groups && t / 3 < groups->size() ? (*groups)[t / 3] : -1;
    if (!out.empty() && nhi.x - nlo.x <= size && nhi.z - nlo.z <= size && out.back().group == group) {
      lo = nlo;
      hi = nhi;
      out.back().count += 3;
    } else {
      if (!out.empty()) out.back().bounds = Bounds((lo + hi) * 0.5f, hi - lo);
      lo = tlo;
      hi = thi;
      out.push_back({static_cast<GLsizei>(t), 3, {}, group});
    }
  }
  if (!out.empty()) out.back().bounds = Bounds((lo + hi) * 0.5f, hi - lo);
  return out;
}

// ---------------------------------------------------------------------------------------------

namespace {
std::unique_ptr<Renderer>& Installed() {
  static std::unique_ptr<Renderer> r;
  return r;
}

// The sun's depth picture covers a little more than the shadowed ground (`radius` metres round
// its centre), its centre held on a grid of a quarter of the radius, so the static town's part is
// drawn again only every few metres of travel; the texel stays as fine as the map size over the
// radius.
struct SunPicture {
  float radius = 0.f, step = 0.f;
  int pixels = 0;
  float texel() const { return 2.f * (radius + step) / static_cast<float>(pixels); }
};
SunPicture SunPictureFor(float shadowDistance, int shadowMapSize) {
  SunPicture p;
  p.radius = std::max(shadowDistance * 0.5f, 5.f);
  p.step = p.radius * 0.25f;
  p.pixels = std::max(static_cast<int>(std::lround(static_cast<float>(shadowMapSize) * (p.radius + p.step) / p.radius)), 1);
  return p;
}
}  // namespace

Renderer& Renderer::Install(Window* window) {
  Uninstall();
  Installed() = std::make_unique<Renderer>(window);
  Engine::AddSystem(Installed().get());
  return *Installed();
}

void Renderer::Uninstall() {
  if (Installed()) {
    Engine::RemoveSystem(Installed().get());
    Installed().reset();
  }
}

Renderer* Renderer::instance() { return Installed().get(); }

Renderer::Renderer(Window* window) : impl_(std::make_unique<Impl>()), window_(window) {
  if (window_ && window_->isOpen()) {
    impl_->Init();
    impl_->windowKeepsFrame = impl_->ProbeWindow(*window_);
    sceneLoaded_ = SceneManager::AddSceneLoaded([this](Scene&, LoadSceneMode) { PrepareScene(); });
  }
}

Renderer::~Renderer() {
  if (sceneLoaded_ >= 0) SceneManager::RemoveSceneLoaded(sceneLoaded_);
  if (window_ && window_->isOpen()) ShowFromMainThread();
  impl_->presenter.reset();
  // GL objects can only be freed while their context lives; a closed window took them with it.
  if (window_ && window_->isOpen()) impl_->Shutdown();
}

bool Renderer::headless() const { return !impl_->ready || !window_ || !window_->isOpen(); }

bool Renderer::WarmUp(double budgetMs) {
  if (headless()) return true;
  Impl& I = *impl_;
  I.changesBase = -1;  // the next frame is drawn whole
  // The level's frames are shown from the presenter's thread: its context is made here, and the
  // driver's code made for the picture those frames are drawn into.
  if (presentThread && !timePasses) AimAtPresentersPicture();
  if (I.warmSteps.empty()) I.PlanWarmUp();
  if (I.warmNext >= I.warmSteps.size()) return true;
  I.RunWarmSteps(budgetMs, std::numeric_limits<int>::max(), depthPrepass && depthPrepassDistance > 0.f,
                 depthPrepass && depthPrepassDistance > 0.f && std::isfinite(depthPrepassDistance));
  I.ReleaseCompilerCode(releaseCompilerCode);
  return I.warmNext >= I.warmSteps.size();
}

void Renderer::PrepareScene() {
  if (headless()) return;
  Impl& I = *impl_;
  I.UsePackedVertices(compactVertices);
  const uint64_t sig = I.StaticSignature();
  if (!I.batchesValid || sig != I.staticSignature) {
    I.BuildBatches(staticCellSize);
    I.staticSignature = sig;
  }
  if (Camera::main() && letUnusedBuildsGo) {
    ++I.sceneCount;
    I.LetUnusedBuildsGo();
  }
  glActiveTexture(GL_TEXTURE0);
  GLuint sampler = 0;
  for (const Impl::Batch& b : I.batches) I.TextureFor(b.material->mainTexture, false, sampler);
  const float sunTexel = SunPictureFor(shadowDistance, shadowMapSize).texel();
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (r->isStatic || !r->visible()) continue;
    I.Upload(r->mesh);
    if (r->standInCell > 0.f) I.Upload(I.CoarseOf(r->mesh, r->standInCell));
    if (r->standInCell > 0.f && r->farCell > 0.f) I.Upload(I.CoarseOf(r->mesh, r->farCell, Impl::CoarseUse::Far));
    if (shadows && coarseSunCasters && r->castShadows)
      I.Upload(I.CoarseOf(r->mesh, sunTexel, Impl::CoarseUse::Sun));
    I.TextureFor(r->materials[0]->mainTexture, false, sampler);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  // What the loading screen had no time for of the likeliest builds in this scene's fog (see
  // WarmUp), made now rather than by the first frame of its 3D world; the rest waits for the next
  // loading screen.
  if (Camera::main() && !I.warmSteps.empty() && I.warmNext < I.warmSteps.size() &&
      (!RenderSettings::fog || RenderSettings::fogMode == FogMode::Linear)) {
    PreferWarmUpFog(RenderSettings::fog);
    if (presentThread && !timePasses) AimAtPresentersPicture();
    I.RunWarmSteps(std::numeric_limits<double>::infinity(), 1, depthPrepass && depthPrepassDistance > 0.f,
                   depthPrepass && depthPrepassDistance > 0.f && std::isfinite(depthPrepassDistance));
  }
  I.ReleaseCompilerCode(releaseCompilerCode);
  // Made resident from here to the first frame: its bins then find the pages the build's trim
  // handed back, or the heap never had. Taken last, so that nothing put on the GPU above grows
  // the heap past it.
  size_t staticTriangles = 0;
  for (const Impl::Batch& b : I.batches) staticTriangles += static_cast<size_t>(b.indexCount / 3);
  I.drawHeap.Make(std::min(staticTriangles * Impl::kDrawHeapPerTriangle, Impl::kDrawHeapMost));
}

void Renderer::PreparePictures(const std::vector<std::shared_ptr<Texture>>& pictures) {
  if (headless()) return;
  Impl& I = *impl_;
  Texture::MakePixels(I.NotYetUploaded(pictures, [](const std::shared_ptr<Texture>& t) -> const std::shared_ptr<Texture>& { return t; }));
  glActiveTexture(GL_TEXTURE0);
  GLuint sampler = 0;
  I.preparingPictures = true;
  for (const auto& t : pictures) I.TextureFor(t, true, sampler);
  I.preparingPictures = false;
  I.picturesPreparedFrame = I.frame;
  glBindTexture(GL_TEXTURE_2D, 0);
}

long Renderer::litBuilds() const { return impl_->litBuilt; }
long Renderer::litBuildsHeld() const { return static_cast<long>(impl_->lit.size()); }

void Renderer::PreferWarmUpFog(bool fogged) {
  Impl& I = *impl_;
  if (I.warmFogFirst == fogged) return;
  I.warmFogFirst = fogged;
  if (!I.warmSteps.empty()) I.OrderWarmUp();
}

bool Renderer::drawingToWindow() const { return impl_->direct; }
bool Renderer::keptStillScene() const { return impl_->stillUsed; }

void Renderer::InvalidateStaticBatches() { impl_->batchesValid = false; }

Renderer::BufferBytes Renderer::meshBufferBytes() const {
  BufferBytes b;
  for (const Impl::Batch& batch : impl_->batches) {
    b.vertices += batch.vertexBytes;
    b.indices += batch.indexBytes;
  }
  for (const auto& [mesh, g] : impl_->meshes) {
    b.vertices += g.vertexBytes;
    b.indices += g.indexBytes;
  }
  return b;
}

void Renderer::OnSceneUnloading(Scene&) {
  if (!headless()) {
    impl_->FreeStillPicture();
    impl_->stillKey.clear();
  }
  if (!headless()) impl_->FreeBatches();
}

void Renderer::RenderFrame() {
  Render();
  EndGUI();
}

void Renderer::StartPassClock() {
  if (!timePasses) return;
  glFinish();  // what came before the frame is not the frame's
  impl_->passClock = std::chrono::steady_clock::now();
}

void Renderer::EndPass(const char* name) {
  if (!timePasses) return;
  using Ms = std::chrono::duration<double, std::milli>;
  const auto handedOver = std::chrono::steady_clock::now();
  glFinish();
  const auto drawn = std::chrono::steady_clock::now();
  stats_.passes.push_back({name, Ms(handedOver - impl_->passClock).count(), Ms(drawn - handedOver).count()});
  impl_->passClock = drawn;
}

void Renderer::Render() {
  if (headless()) return;
  Impl& I = *impl_;
  stats_ = Stats{};
  ++I.frame;
  I.LetUndrawnPicturesGo(UiDrawList::Current());
  I.drawingChanges = I.nextChangesKnown = false;
  I.drawHeap.Release();  // for this frame's bins
  const long litBefore = I.litBuilt;
  StartPassClock();
  // The frame's figures, pass by pass, and group by group when asked for.
  enum Pass { kPicture, kDepthPass, kShadowPass };
  auto passTotal = [&](int pass) -> long& {
    return pass == kPicture ? stats_.triangles : pass == kDepthPass ? stats_.depthTriangles : stats_.shadowTriangles;
  };
  auto addToGroup = [&](int g, int pass, long tris, bool draw) {
    while (stats_.groups.size() < I.groupNames.size()) stats_.groups.push_back({I.groupNames[stats_.groups.size()]});
    Stats::Group& f = stats_.groups[static_cast<size_t>(g)];
    (pass == kPicture ? f.triangles : pass == kDepthPass ? f.depthTriangles : f.shadowTriangles) += tris;
    if (draw) ++f.draws;
  };
  // A batch drawn whole (the static shadow picture) or as planned for the camera (see drawRuns).
  // The picture's triangles of a group by how far their piece lies from the camera.
  Vector3 eye(0.f);
  auto addByDistance = [&](int g, const Bounds& bounds, long tris) {
    if (g < 0) return;
    const float d = std::sqrt(SqrDistanceToBox(eye, bounds));
    int band = 0;
    while (band + 1 < Stats::kDistanceBands && d >= Stats::kBandFrom[band + 1]) ++band;
    addToGroup(g, kPicture, 0, false);
    stats_.groups[static_cast<size_t>(g)].byDistance[band] += tris;
  };
  auto countBatch = [&](const Impl::Batch& b, int pass, bool planned) {
    passTotal(pass) += planned ? b.runTriangles : b.indexCount / 3;
    if (!countGroups) return;
    if (planned && pass == kPicture)
      for (const Impl::Batch::Piece& piece : b.pieces) addByDistance(piece.group, *piece.bounds, piece.count / 3);
    // A draw for each group it holds.
    std::vector<int> drawn;
    auto add = [&](int g, long tris) {
      const bool first = std::find(drawn.begin(), drawn.end(), g) == drawn.end();
      if (first) drawn.push_back(g);
      addToGroup(g, pass, tris, first);
    };
    for (const auto& [g, tris] : b.groupTriangles) add(g, tris);
    for (size_t i = 0; i < b.parts.size(); ++i) {
      const Impl::BatchPart& part = b.parts[i];
      const Detail d = planned ? b.detail[i] : Detail::Full;
      if (d != Detail::Hidden) add(part.group, (d == Detail::Full ? part.count : d == Detail::Far ? part.farCount : part.standInCount) / 3);
    }
  };
  auto countPlaced = [&](const MeshRenderer& r, long tris, int pass) {
    passTotal(pass) += tris;
    if (!countGroups) return;
    addToGroup(I.GroupOf(r), pass, tris, true);
    if (pass == kPicture) addByDistance(I.GroupOf(r), r.bounds(), tris);
  };
  // The look of a moving object with a stand-in or a size to judge by, from where the camera is;
  // null where it is too small to see.
  float eyePixelsPerMetre = 1.f;
  auto lookOf = [&](const MeshRenderer& r) -> const std::shared_ptr<Mesh>* {
    if (r.standInCell <= 0.f && r.detailSize <= 0.f) return &r.mesh;
    const Bounds b = r.bounds();
    const float size = r.detailSize > 0.f ? r.detailSize : 2.f * std::max({b.extents.x, b.extents.y, b.extents.z});
    switch (DetailFor(size, std::sqrt(SqrDistanceToBox(eye, b)), eyePixelsPerMetre, r.standInCell > 0.f, partDetail,
                      r.farCell > 0.f)) {
      case Detail::Full: return &r.mesh;
      case Detail::StandIn: return &I.CoarseOf(r.mesh, r.standInCell);
      case Detail::Far: return &I.CoarseOf(r.mesh, r.farCell, Impl::CoarseUse::Far);
      case Detail::Hidden: return nullptr;
    }
    return &r.mesh;
  };
  // Draws it as it looks from the camera; the triangles drawn.
  auto drawLook = [&](const MeshRenderer& r, GLint modelUniform) -> long {
    const std::shared_ptr<Mesh>* mesh = lookOf(r);
    return mesh ? I.DrawPlaced(r, modelUniform, mesh) : 0;
  };
  int W = std::max(Screen::width, 1), H = std::max(Screen::height, 1);
  Camera* cam = Camera::main();
  // A frame drawn over the last one (a still camera's, drawing only what changed) needs the one
  // picture that holds it, so it is shown from here; so is a frame whose passes are timed, and one
  // of the interface alone (cheap to draw, and the presenter is not started for it).
  const bool overLast = cam && keepStillScene && cam->keepStillPicture && drawChangesOnly;
  I.threaded = cam && presentThread && !timePasses && !overLast && StartPresenter();
  if (I.threaded && !I.mainOnHidden) I.threaded = I.mainOnHidden = window_->UseHiddenSurface(true);
  if (!I.threaded) ShowFromMainThread();
  const bool toWindow = !I.threaded && I.windowKeepsFrame && drawToWindow;
  if (toWindow && (W != I.fitW || H != I.fitH) && I.WindowFits(W, H)) {
    I.fitW = W;
    I.fitH = H;
  }
  I.direct = toWindow && W == I.fitW && H == I.fitH;
  I.EnsureTarget(W, H);
  if (I.threaded) stats_.presenterWaitMs = I.TurnColour();
  glBindFramebuffer(GL_FRAMEBUFFER, I.target);
  glViewport(0, 0, W, H);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  if (I.frame % 120 == 0) I.Sweep();
  if (I.frame % Impl::kCodeReleaseFrames == 0) I.ReleaseCompilerCode(releaseCompilerCode);

  if (!cam) {
    // No camera in the scene (a menu made only of interface): a black backdrop.
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  // The scene at the render scale: into a smaller picture of its own, stretched over the window's
  // at the end of this pass, under the interface.
  Size scene;
  const GLuint sceneTarget = I.BindSceneTarget(W, H, renderScale, scene);
  stats_.sceneWidth = scene.width;
  stats_.sceneHeight = scene.height;

  const glm::mat4 view = cam->worldToCameraMatrix();
  const glm::mat4 proj = cam->projectionMatrix();
  const glm::mat4 vp = proj * view;
  const Vector3 camPos = cam->transform()->position();
  eye = camPos;
  eyePixelsPerMetre = PixelsPerMetre(static_cast<float>(H), cam->fieldOfView);
  const Frustum frustum(vp);
  // What the nearest solid boxes hide from the camera.
  bool occluding = false;
  if (occlusionCulling) {
    Occluders::Gather(I.occluderBoxes);
    if (!I.occluderBoxes.empty()) {
      const float tanHalf = std::tan(std::clamp(cam->fieldOfView, 1.f, 179.f) * 0.5f * 3.14159265f / 180.f);
      const float aspect = static_cast<float>(W) / static_cast<float>(H);
      // Occluders too small to matter are not taken: a flat roof that closes one is a part, left out
      // below partDetail.hiddenPixels.
      I.occlusion.Begin(I.occluderBoxes, camPos, vp, cam->nearClipPlane,
                        NearCornerDistance(cam->nearClipPlane, tanHalf, aspect) + 0.05f, eyePixelsPerMetre,
                        std::max(8.f, 4.f * partDetail.hiddenPixels), 48, 160);
      stats_.occluders = I.occlusion.volumes();
      occluding = stats_.occluders > 0;
    }
  }
  auto occluded = [&](const Bounds& b) {
    if (!occluding || !I.occlusion.Hidden(b)) return false;
    ++stats_.occluded;
    return true;
  };

  // Fog as the shaders read it.
  float fogMode = 0.f;
  if (RenderSettings::fog) {
    switch (RenderSettings::fogMode) {
      case FogMode::Linear: fogMode = 1.f; break;
      case FogMode::Exponential: fogMode = 2.f; break;
      case FogMode::ExponentialSquared: fogMode = 3.f; break;
    }
  }
  const Color fc = RenderSettings::fogColor;

  // Sky, or a plain clear. The sky is drawn over every pixel no solid surface takes, so under a
  // sky only the depth is cleared: a software driver then writes each pixel's colour once.
  Color bg = cam->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  const GLbitfield clearBits = cam->clearFlags == CameraClearFlags::Skybox ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  // A frame that may copy the kept still picture over the whole scene clears it only once it
  // knows it will not: a clear left waiting in the software driver would hold up the copy.
  const bool clearLater = keepStillScene && cam->keepStillPicture && I.stillValid;
  if (!clearLater) glClear(clearBits);
  Light* sun = RenderSettings::ActiveSun();
  SkyLook look = LookOf(RenderSettings::skybox);
  // Drawn after the solid objects at the far plane, so only the pixels they leave are shaded.
  // Over the whole picture, or in each of `boxes` (scissored) where given.
  auto drawSky = [&](const std::vector<PixelBox>* boxes) {
    if (cam->clearFlags != CameraClearFlags::Skybox) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(I.sky);
    glm::mat4 inv = glm::inverse(proj * glm::mat4(glm::mat3(view)));  // direction only
    glUniformMatrix4fv(glGetUniformLocation(I.sky, "uInvViewProj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(glGetUniformLocation(I.sky, "uZenith"), 1, &look.zenith[0]);
    glUniform3fv(glGetUniformLocation(I.sky, "uHorizon"), 1, &look.horizon[0]);
    glUniform3fv(glGetUniformLocation(I.sky, "uGround"), 1, &look.ground[0]);
    Vector3 toSun = sun ? -sun->transform()->forward() : look.defaultSun;
    if (toSun.y < -0.05f) toSun = look.defaultSun;
    glUniform3fv(glGetUniformLocation(I.sky, "uSunDirection"), 1, &toSun[0]);
    glUniform3fv(glGetUniformLocation(I.sky, "uSunColor"), 1, &look.sunColor[0]);
    glUniform3fv(glGetUniformLocation(I.sky, "uCloudColor"), 1, &look.cloudColor[0]);
    glUniform1f(glGetUniformLocation(I.sky, "uCloudCover"), look.cloudCover);
    glUniform1f(glGetUniformLocation(I.sky, "uTime"), static_cast<float>(Time::time));
    glUniform1f(glGetUniformLocation(I.sky, "uFogOn"), RenderSettings::fog ? 1.f : 0.f);
    glUniform3f(glGetUniformLocation(I.sky, "uFogColor"), fc.r, fc.g, fc.b);
    glBindVertexArray(I.emptyVao);
    if (!boxes) {
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats_.drawCalls;
    } else {
      glEnable(GL_SCISSOR_TEST);
      for (const PixelBox& box : *boxes) {
        glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
      }
      glDisable(GL_SCISSOR_TEST);
    }
    glDepthFunc(GL_LESS);
  };

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // our meshes wind clockwise seen from outside (left-handed world)

  Color amb = RenderSettings::ambientLight;
  Vector3 sunDir = sun ? Vec::Normalized(sun->transform()->forward()) : Vector3(0, -1, 0);
  Vector3 sunCol = sun ? Vector3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity : Vector3(0.f);

  // The static town from the merged buffers (rebuilt when it changed).
  I.UsePackedVertices(compactVertices);
  uint64_t sig = I.StaticSignature();
  if (!I.batchesValid || sig != I.staticSignature) {
    I.BuildBatches(staticCellSize);
    I.staticSignature = sig;
  }

  // Shadows: the sun's depth picture of a square of ground around what the camera looks at,
  // then the lit shader compares against it.
  glm::mat4 shadowVP(1.f);
  Vector4 shadowFade(0.f);
  const bool sunUp = sun && glm::dot(sunCol, sunCol) > 1e-6f && sunDir.y < -0.08f;
  const SunPicture sunMap = SunPictureFor(shadowDistance, shadowMapSize);
  const float shadowRadius = sunMap.radius;
  const float shadowStep = sunMap.step;
  const int shadowPixels = sunMap.pixels;
  const bool shadowed = shadows && sunUp && shadowMapSize >= 256 && I.EnsureShadowMap(shadowPixels);
  // What moves and was drawn into the sun's picture: its box, and how far its look may stick out of it.
  std::vector<CasterHull> movingCasters;
  if (shadowed) {
    const Vector3 centre = ShadowCentre(camPos, cam->transform()->forward(), shadowRadius);
    const Vector3 held(std::round(centre.x / shadowStep) * shadowStep, 0.f, std::round(centre.z / shadowStep) * shadowStep);
    shadowVP = SunShadowViewProjection(held, sunDir, shadowRadius + shadowStep, shadowPixels);
    shadowFade = Vector4(centre.x, centre.z, std::clamp(sun->shadowStrength, 0.f, 1.f), shadowRadius);
    const Frustum lightView(shadowVP);

    auto beginShadowDraw = [&](GLuint target) {
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      glViewport(0, 0, shadowPixels, shadowPixels);
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      glDisable(GL_BLEND);
      // Back faces into the map: the lit faces then never shade themselves.
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      glFrontFace(GL_CW);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.5f, 2.f);
      glUseProgram(I.depthOnly);
      glUniformMatrix4fv(I.depthViewProj, 1, GL_FALSE, &shadowVP[0][0]);
    };
    if (I.staticShadowBuild != I.batchBuilds || I.staticShadowVP != shadowVP) {
      beginShadowDraw(I.staticShadowFbo);
      glClear(GL_DEPTH_BUFFER_BIT);
      const glm::mat4 one(1.f);
      glUniformMatrix4fv(I.depthModel, 1, GL_FALSE, &one[0][0]);
      std::vector<GLsizei> counts;
      std::vector<const void*> offsets;
      for (const Impl::Batch& b : I.batches) {
        if (b.material->transparent || b.material->unlit || !lightView.Sees(b.bounds)) continue;
        glBindVertexArray(b.vao);
        if (!sunByPiece) {
          glDrawElements(GL_TRIANGLES, b.indexCount, b.indexType, nullptr);
          ++stats_.shadowCasters;
          countBatch(b, kShadowPass, false);
          continue;
        }
        // Only the stretches and parts (whole) within the sun's box: what lies outside it leaves
        // nothing in the picture, and a batch's cell is larger than the box.
        counts.clear();
        offsets.clear();
        long tris = 0, partFree = 0;
        auto take = [&](GLsizei first, GLsizei count, const Bounds& bounds, int group) {
          if (count <= 0 || !lightView.Sees(bounds)) return;
          AppendRun(counts, offsets, first, count, b.indexType);
          tris += count / 3;
          if (group < 0)
            partFree += count / 3;
          else if (countGroups)
            addToGroup(group, kShadowPass, count / 3, true);
        };
        for (const Impl::Batch::Stretch& st : b.stretches) take(st.first, st.count, st.bounds, -1);
        for (const Impl::BatchPart& part : b.parts) take(part.first, part.count, part.bounds, part.group);
        if (counts.empty()) continue;
        DrawIndexRuns(counts, offsets, I.desktop, b.indexType);
        ++stats_.shadowCasters;
        passTotal(kShadowPass) += tris;
        // The part-free triangles by group in proportion: the stretches do not keep their groups.
        if (countGroups && partFree > 0 && b.wholeCount > 0)
          for (const auto& [g, t] : b.groupTriangles) addToGroup(g, kShadowPass, t * partFree / (b.wholeCount / 3), true);
      }
      I.staticShadowBuild = I.batchBuilds;
      I.staticShadowVP = shadowVP;
      stats_.staticShadowRedrawn = true;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.staticShadowFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, I.shadowFbo);
    const int tile = (shadowPixels + Impl::kShadowTiles - 1) / Impl::kShadowTiles;
    auto copyBack = [&](int x0, int y0, int x1, int y1) {
      x1 = std::min(x1, shadowPixels);
      y1 = std::min(y1, shadowPixels);
      if (x1 <= x0 || y1 <= y0) return;
      glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
      stats_.shadowCopyTexels += static_cast<long>(x1 - x0) * (y1 - y0);
    };
    if (!I.shadowCopyKept || stats_.staticShadowRedrawn) {
      copyBack(0, 0, shadowPixels, shadowPixels);
    } else {
      // The last frame's moving casters' tiles, a run of a row at a time.
      for (int ty = 0; ty < Impl::kShadowTiles; ++ty)
        for (int tx = 0; tx < Impl::kShadowTiles;) {
          if (!I.shadowDirty[static_cast<size_t>(ty * Impl::kShadowTiles + tx)]) {
            ++tx;
            continue;
          }
          int end = tx;
          while (end < Impl::kShadowTiles && I.shadowDirty[static_cast<size_t>(ty * Impl::kShadowTiles + end)]) ++end;
          copyBack(tx * tile, ty * tile, end * tile, (ty + 1) * tile);
          tx = end;
        }
    }
    std::fill(I.shadowDirty.begin(), I.shadowDirty.end(), uint8_t{0});
    I.shadowCopyKept = true;
    // The tiles a moving caster can draw into: its box seen by the sun, two texels wider all round.
    auto markDirty = [&](const Bounds& b) {
      float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
      float hi[2] = {-lo[0], -lo[1]};
      for (int c = 0; c < 8; ++c) {
        const Vector3 corner = b.center + b.extents * Vector3(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f);
        const Vector4 p = shadowVP * Vector4(corner, 1.f);
        for (int k = 0; k < 2; ++k) {
          const float texel = (p[k] / p.w * 0.5f + 0.5f) * static_cast<float>(shadowPixels);
          lo[k] = std::min(lo[k], texel);
          hi[k] = std::max(hi[k], texel);
        }
      }
      auto tileOf = [&](float texel) {
        return std::clamp(static_cast<int>(std::floor(texel / static_cast<float>(tile))), 0, Impl::kShadowTiles - 1);
      };
      if (hi[0] < -2.f || hi[1] < -2.f || lo[0] > static_cast<float>(shadowPixels) + 2.f ||
          lo[1] > static_cast<float>(shadowPixels) + 2.f)
        return;
      for (int ty = tileOf(lo[1] - 2.f); ty <= tileOf(hi[1] + 2.f); ++ty)
        for (int tx = tileOf(lo[0] - 2.f); tx <= tileOf(hi[0] + 2.f); ++tx)
          I.shadowDirty[static_cast<size_t>(ty * Impl::kShadowTiles + tx)] = 1;
    };
    // A moving caster hidden from the camera whose shadow can only fall where the camera cannot see
    // either: its box swept along the sun's light to below the ground, and a few texels wider all
    // round for the shadow look-up's filter, wholly behind an occluder.
    const float shadowTexel = sunMap.texel();
    auto shadowUnseen = [&](const Bounds& b) {
      if (!occluding) return false;
      const float floorY = std::min(b.min().y, 0.f) - 2.f;
      Bounds swept = b;
      for (int c = 0; c < 8; ++c) {
        const Vector3 corner = b.center + b.extents * Vector3(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f);
        swept.Encapsulate(corner + sunDir * ((corner.y - floorY) / -sunDir.y));
      }
      swept.extents += Vector3(4.f * shadowTexel + 0.1f);
      return occluded(swept);
    };
    beginShadowDraw(I.shadowFbo);
    for (MeshRenderer* r : MeshRenderer::All()) {
      if (r->isStatic || !r->visible() || !r->castShadows) continue;
      const Material& m = *r->materials[0];
      if (m.transparent || m.unlit || !lightView.Sees(r->bounds()) || shadowUnseen(r->bounds())) continue;
      markDirty(r->bounds());
      if (keepStillScene && cam->keepStillPicture)
        movingCasters.push_back(CasterHull::Of(r->mesh->vertices, r->mesh->bounds(), r->localToWorld(), r->standInCell));
      // A look at full detail goes into the sun's picture coarsened on a grid of its texel: what
      // is finer (wheel nuts, tread, fingers) leaves no other shadow.
      const std::shared_ptr<Mesh>* look = lookOf(*r);
      if (look == &r->mesh && coarseSunCasters) look = &I.CoarseOf(r->mesh, shadowTexel, Impl::CoarseUse::Sun);
      countPlaced(*r, look ? I.DrawPlaced(*r, I.depthModel, look) : 0, kShadowPass);
      ++stats_.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
    glViewport(0, 0, scene.width, scene.height);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, I.shadowTex);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  EndPass("culling and sun picture");

  // From the world to the sun's depth picture: its clip space scaled into 0..1.
  glm::mat4 toPicture(0.5f);
  toPicture[3] = Vector4(0.5f, 0.5f, 0.5f, 1.f);
  const glm::mat4 sunPicture = toPicture * shadowVP;
  // Frame-wide lighting, set in a build of the lit shader the first time the frame uses it.
  auto prepare = [&](Impl::LitProgram& lp) {
    if (lp.preparedFrame == I.frame) return;
    lp.preparedFrame = I.frame;
    lp.boundLamps = ~0u;
    const Impl::LitUniforms& u = lp.u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &vp[0][0]);
    glUniform3fv(u.sunDir, 1, &sunDir[0]);
    glUniform3fv(u.camPos, 1, &camPos[0]);
    glUniform3f(u.fogColor, fc.r, fc.g, fc.b);
    glUniform4f(u.fog, fogMode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                RenderSettings::fogEndDistance);
    const float fogSpan = std::max(RenderSettings::fogEndDistance - RenderSettings::fogStartDistance, 0.001f);
    if (u.fogLine >= 0) glUniform2f(u.fogLine, RenderSettings::fogEndDistance / fogSpan, 1.f / fogSpan);
    glUniform1i(u.tex, 0);
    if (u.shadowMap >= 0) {
      glUniform1i(u.shadowMap, 1);
      glUniformMatrix4fv(u.sunPicture, 1, GL_FALSE, &sunPicture[0][0]);
      glUniform4f(u.shadowFade, shadowFade.x, shadowFade.y, shadowFade.z, 1.f / shadowFade.w);
      glUniform2f(u.shadowTexel, 1.f / static_cast<float>(shadowPixels), 1.f / static_cast<float>(shadowPixels));
    }
  };
  const int fogBuild = static_cast<int>(fogMode);
  // The build in use; switching forgets what the other one had bound.
  Impl::LitProgram* lit = &I.LitFor(0, shadowed, fogBuild, false);
  glUseProgram(lit->id);
  prepare(*lit);
  const Material* boundMat = nullptr;
  const Material* lastMat = nullptr;  // the last bound, kept through a change of build
  const glm::mat4 identity(1.f);
  const glm::mat3 identity3(1.f);
  auto useLit = [&](Impl::LitProgram& want) {
    if (lit == &want) return;
    ++stats_.litBuildChanges;
    lit = &want;
    glUseProgram(lit->id);
    prepare(*lit);
    boundMat = nullptr;
    glUniformMatrix4fv(lit->u.model, 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix3fv(lit->u.normalMat, 1, GL_FALSE, &identity3[0][0]);
  };
  // The lamps nearest the camera; each draw gets only those whose reach touches its box.
  Vector4 lampPos[kMaxPointLights], lampCol[kMaxPointLights];
  int lampCount = 0;
  {
    auto& points = I.lists.lamps;
    points.clear();
    for (Light* l : Light::All()) {
      if (l->type != LightType::Point || !l->isActiveAndEnabled() || l->intensity <= 0.f || l->range <= 0.f) continue;
      Vector3 p = l->transform()->position();
      points.emplace_back(glm::dot(p - camPos, p - camPos), l);
    }
    size_t n = std::min(points.size(), static_cast<size_t>(kMaxPointLights));
    std::partial_sort(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n), points.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < n; ++i) {
      Light* l = points[i].second;
      lampPos[i] = Vector4(l->transform()->position(), l->range);
      lampCol[i] = Vector4(l->color.r, l->color.g, l->color.b, 1.f) * l->intensity;
    }
    lampCount = static_cast<int>(n);
    stats_.pointLights = lampCount;
  }
  // A still camera's frame (Camera::keepStillPicture): the static world's solid surfaces come from
  // the kept still picture, drawn on the second frame in a row that has all of this the same; only
  // what moves, and the static surfaces moving shadows can fall on, are drawn over a copy of it.
  bool still = false;
  I.stillUsed = false;
  if (keepStillScene && cam->keepStillPicture && !I.stillFailed) {
    std::vector<uint32_t> key;
    auto put = [&key](const float* f, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, f + i, sizeof bits);
        key.push_back(bits);
      }
    };
    auto putWord = [&key](uint64_t v) { key.insert(key.end(), {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); };
    put(&vp[0][0], 16);
    put(&camPos[0], 3);
    for (uint64_t v : {uint64_t(W), uint64_t(H), uint64_t(scene.width), uint64_t(scene.height), uint64_t(sceneTarget),
                       uint64_t(I.batchBuilds), I.staticSignature, uint64_t(shadowed), uint64_t(shadowPixels),
                       uint64_t(litByPiece), uint64_t(depthPrepass), uint64_t(frustumCulling), uint64_t(cam->clearFlags),
                       uint64_t(lampCount)})
      putWord(v);
    put(&shadowVP[0][0], 16);
    put(&shadowFade[0], 4);
    put(&sunDir[0], 3);
    put(&sunCol[0], 3);
    const float frameWide[] = {amb.r, amb.g, amb.b, fogMode, fc.r, fc.g, fc.b, RenderSettings::fogDensity,
                               RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, depthPrepassDistance,
                               partDetail.standInPixels, partDetail.hiddenPixels, bg.r, bg.g, bg.b};
    put(frameWide, std::size(frameWide));
    put(&lampPos[0][0], 4 * static_cast<size_t>(lampCount));
    put(&lampCol[0][0], 4 * static_cast<size_t>(lampCount));
    for (const Impl::Batch& b : I.batches) {
      const Material& m = *b.material;
      const float look[] = {m.color.r, m.color.g, m.color.b, m.color.a, m.mainTextureScale.x, m.mainTextureScale.y,
                            m.mainTextureOffset.x, m.mainTextureOffset.y, m.emissionColor.r, m.emissionColor.g,
                            m.emissionColor.b};
      put(look, std::size(look));
      putWord(reinterpret_cast<uintptr_t>(m.mainTexture.get()));
      putWord((m.mainTexture ? m.mainTexture->version() : 0u) * 4u + (m.unlit ? 2u : 0u) + (m.transparent ? 1u : 0u));
      putWord(I.HasPicture(m.mainTexture));
    }
    if (key != I.stillKey) {
      I.stillValid = false;
      I.stillKey = std::move(key);
    } else {
      still = I.EnsureStillPicture(sceneTarget, scene.width, scene.height);
    }
  } else if (I.stillFbo || !I.stillKey.empty()) {
    I.FreeStillPicture();
    I.stillKey.clear();
  }
  if (clearLater && !still) glClear(clearBits);
  // The shadow look-up only where the shadowed ground reaches: past its radius the sun is whole.
  auto inShadowReach = [&](const Bounds& b) {
    if (!shadowed) return false;
    const Vector2 d = glm::max(glm::abs(Vector2(shadowFade.x, shadowFade.y) - Vector2(b.center.x, b.center.z)) -
                                   Vector2(b.extents.x, b.extents.z),
                               Vector2(0.f));
    return glm::dot(d, d) < shadowFade.w * shadowFade.w;
  };
  // The lamps among `candidates` (a mask of the frame's) whose reach touches the box.
  auto lampsReachingOf = [&](const Bounds& b, const Material& m, uint32_t candidates) {
    uint32_t mask = 0;
    if (m.unlit) return mask;
    for (uint32_t left = candidates; left; left &= left - 1) {
      const int i = std::countr_zero(left);
      if (SqrDistanceToBox(Vector3(lampPos[i]), b) < lampPos[i].w * lampPos[i].w) mask |= 1u << i;
    }
    return mask;
  };
  const uint32_t allLamps = lampCount > 0 ? ~0u >> (32 - lampCount) : 0u;
  auto lampsReaching = [&](const Bounds& b, const Material& m) { return lampsReachingOf(b, m, allLamps); };
  // The lamps that may reach some piece inside the box: those whose reach, a few centimetres
  // longer so that rounding never leaves one out, touches it. A batch's pieces lie in its box, so
  // they need only be judged against these (in the town most batches have none near).
  auto lampsNear = [&](const Bounds& b, const Material& m) {
    uint32_t mask = 0;
    for (int i = 0; i < lampCount && !m.unlit; ++i) {
      const float reach = lampPos[i].w + 0.05f;
      if (SqrDistanceToBox(Vector3(lampPos[i]), b) < reach * reach) mask |= 1u << i;
    }
    return mask;
  };
  // The build for these lamps (a mask of the frame's) and shadows, with the lamps' uniforms set.
  // Linear fog leaves what lies wholly nearer than its start as it is: such a box is drawn by the
  // build without fog.
  const float fogStart = RenderSettings::fogStartDistance * 0.999f;
  const bool nearUnfogged = fogBuild == 1 && fogStart > 0.f && RenderSettings::fogEndDistance > RenderSettings::fogStartDistance;
  auto fogFor = [&](const Bounds& b) {
    if (!nearUnfogged) return fogBuild;
    const Vector3 farthest = glm::abs(b.center - camPos) + b.extents;
    return glm::dot(farthest, farthest) < fogStart * fogStart ? 0 : fogBuild;
  };
  auto useBuild = [&](uint32_t mask, bool shadowedHere, int fogHere, const Material& m) {
    const int reaching = std::popcount(mask);
    if (reaching > 0) ++stats_.lampDraws;
    useLit(I.LitFor(reaching, shadowedHere, fogHere, I.HasPicture(m.mainTexture)));
    if (reaching == 0 || mask == lit->boundLamps) return;  // each build keeps its own uniforms
    lit->boundLamps = mask;
    // Slots past the reaching lamps light nothing: no colour, and out of reach of everything.
    Vector4 pos[kMaxPointLights], col[kMaxPointLights];
    std::fill(pos, pos + kMaxPointLights, Vector4(0.f, -1e6f, 0.f, 1.f));
    std::fill(col, col + kMaxPointLights, Vector4(0.f));
    int n = 0;
    for (int i = 0; i < lampCount; ++i)
      if (mask & (1u << i)) {
        pos[n] = Vector4(Vector3(lampPos[i]), 1.f / lampPos[i].w);  // the shader takes one over the range
        col[n] = lampCol[i];
        ++n;
      }
    glUniform4fv(lit->u.pointPos, lit->lampSlots, &pos[0][0]);
    glUniform4fv(lit->u.pointColor, lit->lampSlots, &col[0][0]);
  };
  auto useLampsFor = [&](const Bounds& b, const Material& m) { useBuild(lampsReaching(b, m), inShadowReach(b), fogFor(b), m); };

  auto useMaterial = [&](const std::shared_ptr<Material>& m) {
    if (m.get() == boundMat) return;
    if (lastMat && lastMat != m.get()) ++stats_.materialChanges;
    boundMat = m.get();
    lastMat = boundMat;
    glUniform4f(lit->u.color, m->color.r, m->color.g, m->color.b, m->color.a);
    glUniform4f(lit->u.uvST, m->mainTextureScale.x, m->mainTextureScale.y, m->mainTextureOffset.x, m->mainTextureOffset.y);
    glUniform3f(lit->u.emission, m->emissionColor.r, m->emissionColor.g, m->emissionColor.b);
    // An unlit surface shows its own colours: all light, none of it the sun's.
    if (m->unlit) {
      glUniform3f(lit->u.light, 1.f, 1.f, 1.f);
      glUniform3f(lit->u.sunLight, 0.f, 0.f, 0.f);
    } else {
      glUniform3f(lit->u.light, amb.r, amb.g, amb.b);
      glUniform3fv(lit->u.sunLight, 1, &sunCol[0]);
    }
    GLuint sampler = 0;
    GLuint tex = I.TextureFor(m->mainTexture, false, sampler);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindSampler(0, sampler);
  };
  // What the camera's passes draw of a batch: what is in no part, then each part in view at the
  // detail its size on screen asks for, as runs of the index buffer (one when nothing is left out).
  const float pixelsPerMetre = PixelsPerMetre(static_cast<float>(H), cam->fieldOfView);
  auto plan = [&](const Impl::Batch& b) {
    if (b.plannedFrame == I.frame) return;
    b.plannedFrame = I.frame;
    b.runCounts.clear();
    b.runOffsets.clear();
    b.runTriangles = 0;
    b.pieces.clear();
    auto run = [&](GLsizei first, GLsizei count, const Bounds* bounds, int group) {
      if (count <= 0) return;
      b.pieces.push_back({first, count, bounds, group});
      b.runTriangles += count / 3;
      AppendRun(b.runCounts, b.runOffsets, first, count, b.indexType);
    };
    // Pieces of a few triangles cost less to draw than to judge: only the larger are looked at.
    constexpr GLsizei kWorthJudging = 3 * 8;
    for (const Impl::Batch::Stretch& st : b.stretches)
      if (st.count < kWorthJudging || !occluded(st.bounds)) run(st.first, st.count, &st.bounds, st.group);
    b.detail.resize(b.parts.size());
    for (size_t i = 0; i < b.parts.size(); ++i) {
      const Impl::BatchPart& part = b.parts[i];
      if (frustumCulling && !frustum.Sees(part.bounds)) {
        b.detail[i] = Detail::Hidden;
        continue;
      }
      const float distance = std::sqrt(SqrDistanceToBox(camPos, part.bounds));
      b.detail[i] = DetailFor(part.size, distance, pixelsPerMetre, part.standInCount > 0 || part.omitWhenSmall, partDetail,
                              part.farCount > 0 && part.standInCount > 0);
      if (part.hideSize > 0.f && DetailFor(part.hideSize, distance, pixelsPerMetre, false, partDetail) == Detail::Hidden)
        b.detail[i] = Detail::Hidden;
      if (b.detail[i] == Detail::StandIn && part.standInCount == 0) b.detail[i] = Detail::Hidden;
      const GLsizei drawn = b.detail[i] == Detail::Full ? part.count : b.detail[i] == Detail::Far ? part.farCount : part.standInCount;
      if (b.detail[i] != Detail::Hidden && drawn >= kWorthJudging && occluded(part.bounds))
        b.detail[i] = Detail::Hidden;
      if (b.detail[i] == Detail::Full) run(part.first, part.count, &part.bounds, part.group);
    }
    // The stand-ins after all the parts, as they lie in the buffer.
    for (size_t i = 0; i < b.parts.size(); ++i)
      if (b.detail[i] == Detail::StandIn)
        run(b.parts[i].standInFirst, b.parts[i].standInCount, &b.parts[i].bounds, b.parts[i].group);
    for (size_t i = 0; i < b.parts.size(); ++i)
      if (b.detail[i] == Detail::Far) run(b.parts[i].farFirst, b.parts[i].farCount, &b.parts[i].bounds, b.parts[i].group);
  };
  auto drawRuns = [&](const Impl::Batch& b) {
    plan(b);
    glBindVertexArray(b.vao);
    DrawIndexRuns(b.runCounts, b.runOffsets, I.desktop, b.indexType);
  };
  // Visible batches, nearest first so the depth test rejects what stands behind.
  auto& opaqueBatches = I.lists.opaque;
  auto& clearBatches = I.lists.seeThrough;
  auto& foggedBatches = I.lists.fogged;
  auto& opaqueSqrDistance = I.lists.opaqueSqrDistance;
  opaqueBatches.clear();
  clearBatches.clear();
  foggedBatches.clear();
  opaqueSqrDistance.clear();
  // Past the end of linear fog a solid surface is the fog colour and nothing else: drawn flat,
  // without the depth pre-pass, lamps or shadows.
  const float foggedOut = fogMode == 1.f && RenderSettings::fogEndDistance > 0.f
                              ? RenderSettings::fogEndDistance * RenderSettings::fogEndDistance
                              : std::numeric_limits<float>::infinity();
  {
    auto& near = I.lists.nearBatches;
    near.clear();
    for (const Impl::Batch& b : I.batches) {
      if (frustumCulling && !frustum.Sees(b.bounds)) {
        ++stats_.culled;
        continue;
      }
      if (b.material->transparent) {
        clearBatches.push_back(&b);
        continue;
      }
      const float d = SqrDistanceToBox(camPos, b.bounds);
      if (d >= foggedOut)
        foggedBatches.push_back(&b);
      else
        near.emplace_back(d, &b);
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Within a band of distance (what the depth pre-pass reaches, then each doubling of that) a
    // material's batches go one after another, the material of the nearest first: the software
    // driver takes in each change of material (its constants and picture) as a fresh copy of all
    // its fragment state, while the depth test, not the order, decides what a pixel shows.
    const float bandStart = depthPrepass && depthPrepassDistance > 0.f ? depthPrepassDistance : 30.f;
    const float prepassBand = depthPrepass ? bandStart * bandStart : 0.f;
    auto& bandMaterials = I.lists.bandMaterials;
    auto& ranked = I.lists.ranked;
    auto& band = I.lists.opaqueBand;
    band.clear();
    for (size_t begin = 0; begin < near.size();) {
      float edge = prepassBand;
      if (near[begin].first >= edge) {
        edge = bandStart * bandStart * 4.f;
        while (near[begin].first >= edge && std::isfinite(edge)) edge *= 4.f;
      }
      size_t end = begin + 1;
      while (end < near.size() && near[end].first < edge) ++end;
      bandMaterials.clear();
      ranked.clear();
      for (size_t i = begin; i < end; ++i) {
        const Material* m = near[i].second->material.get();
        const size_t rank = static_cast<size_t>(std::find(bandMaterials.begin(), bandMaterials.end(), m) - bandMaterials.begin());
        if (rank == bandMaterials.size()) bandMaterials.push_back(m);
        ranked.emplace_back(rank, near[i]);
      }
      std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = begin; i < end; ++i) near[i] = ranked[i - begin].second;
      band.resize(end, band.empty() ? 0 : band.back() + 1);
      begin = end;
    }
    for (const auto& [d, b] : near) {
      opaqueBatches.push_back(b);
      opaqueSqrDistance.push_back(d);
    }
  }
  // The depth pre-pass lays down what is nearer than its reach; what lies farther is small on
  // screen, drawn front to back behind it with the depth test alone.
  const float prepassReach = depthPrepass ? depthPrepassDistance * depthPrepassDistance : -1.f;
  auto prepassed = [&](float sqrDistance) { return sqrDistance < prepassReach; };
  bool writingDepth = !depthPrepass;
  auto depthWrites = [&](bool on) {
    if (on == writingDepth) return;
    writingDepth = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    glDepthFunc(on ? GL_LESS : GL_LEQUAL);
  };
  // A batch lit piece by piece: each stretch and part gets the lamps that reach its own box, and the
  // shadow look-up only if it lies on the shadowed ground, so a batch is drawn in one call per build
  // its pieces need (its planned runs when they all need the same).
  using BuildRuns = Impl::BuildRuns;
  using BandDraw = Impl::FrameLists::BandDraw;
  auto& builds = I.lists.builds;
  auto& bandRuns = I.lists.bandRuns;
  size_t bandRunsUsed = 0;
  // Appends the draws of a batch to `out`: one per build its pieces need, their runs kept in
  // bandRuns; one of the batch's planned runs when a single build lights it all.
  auto splitLit = [&](const Impl::Batch& b, float sqrDistance, size_t materialRank, std::vector<BandDraw>& out) {
    plan(b);
    const Material& m = *b.material;
    const bool textured = I.HasPicture(m.mainTexture);
    size_t buildsInUse = 0;
    const uint32_t lampsInBox = litByPiece && !b.pieces.empty() ? lampsNear(b.bounds, m) : 0u;
    for (const Impl::Batch::Piece& pc : b.pieces) {
      if (!litByPiece) break;
      const uint32_t lamps = lampsReachingOf(*pc.bounds, m, lampsInBox);
      const bool sh = inShadowReach(*pc.bounds);
      const int fog = fogFor(*pc.bounds);
      size_t k = 0;
      // Pieces with the same lamps and fog share a draw, shadowed if any of them needs it: what lies
      // past the shadowed ground is far and small on screen, not worth a draw of its own, while a
      // lamp lights only a few metres of a batch and what lies nearer than the fog's start is near.
      while (k < buildsInUse && (builds[k].lamps != lamps || builds[k].fog != fog)) ++k;
      if (k == buildsInUse) {
        if (builds.size() == k) builds.emplace_back();
        builds[k].lamps = lamps;
        builds[k].shadowed = sh;
        builds[k].fog = fog;
        builds[k].counts.clear();
        builds[k].offsets.clear();
        ++buildsInUse;
      }
      BuildRuns& br = builds[k];
      br.shadowed = br.shadowed || sh;
      AppendRun(br.counts, br.offsets, pc.first, pc.count, b.indexType);
    }
    if (buildsInUse <= 1) {
      BandDraw d{&b, sqrDistance, 0, materialRank, BandDraw::kWholeBatch, 0u, false, 0};
      if (buildsInUse == 1) {
        d.lamps = builds[0].lamps;
        d.shadowed = builds[0].shadowed;
        d.fog = builds[0].fog;
      } else {
        d.lamps = lampsReaching(b.bounds, m);
        d.shadowed = inShadowReach(b.bounds);
        d.fog = fogFor(b.bounds);
      }
      d.build = Impl::LitKey(std::popcount(d.lamps), d.shadowed, d.fog, textured);
      out.push_back(d);
      return;
    }
    for (size_t k = 0; k < buildsInUse; ++k) {
      if (bandRuns.size() == bandRunsUsed) bandRuns.emplace_back();
      std::swap(bandRuns[bandRunsUsed], builds[k]);  // keeps both lists' room
      const BuildRuns& br = bandRuns[bandRunsUsed];
      out.push_back({&b, sqrDistance, Impl::LitKey(std::popcount(br.lamps), br.shadowed, br.fog, textured), materialRank,
                     bandRunsUsed, br.lamps, br.shadowed, br.fog});
      ++bandRunsUsed;
    }
  };
  auto drawSplit = [&](const BandDraw& d) {
    useBuild(d.lamps, d.shadowed, d.fog, *d.batch->material);
    useMaterial(d.batch->material);
    if (d.runs == BandDraw::kWholeBatch) {
      drawRuns(*d.batch);
    } else {
      glBindVertexArray(d.batch->vao);
      DrawIndexRuns(bandRuns[d.runs].counts, bandRuns[d.runs].offsets, I.desktop, d.batch->indexType);
    }
    ++stats_.drawCalls;
  };
  auto& bandDraws = I.lists.bandDraws;
  auto drawBatches = [&](bool transparentPass) {
    glUniformMatrix4fv(lit->u.model, 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix3fv(lit->u.normalMat, 1, GL_FALSE, &identity3[0][0]);
    const auto& list = transparentPass ? clearBatches : opaqueBatches;
    const auto& band = I.lists.opaqueBand;
    for (size_t begin = 0; begin < list.size();) {
      // See-through batches one by one, nearest first; the opaque ones a band of distance at a
      // time, build by build: every piece one build of the lit shader lights, material by material,
      // before the next build. The software driver charges a change of build (its code for both
      // stages and all their constants) several times what a draw costs, and within a band the
      // depth test, not the order, decides what a pixel shows.
      size_t end = begin + 1;
      if (!transparentPass && groupBandsByBuild)
        while (end < list.size() && band[end] == band[begin]) ++end;
      bandDraws.clear();
      bandRunsUsed = 0;
      size_t materialRank = 0;
      for (size_t i = begin; i < end; ++i) {
        const Impl::Batch* b = list[i];
        if (i > begin && b->material != list[i - 1]->material) ++materialRank;
        splitLit(*b, transparentPass ? 0.f : opaqueSqrDistance[i], materialRank, bandDraws);
        ++stats_.staticBatches;
        stats_.staticObjects += b->objects;
        countBatch(*b, kPicture, true);
      }
      if (end - begin > 1)
        std::stable_sort(bandDraws.begin(), bandDraws.end(), [](const BandDraw& a, const BandDraw& b) {
          return a.build != b.build ? a.build < b.build : a.material < b.material;
        });
      for (const BandDraw& d : bandDraws) {
        if (!transparentPass) depthWrites(!prepassed(d.sqrDistance));
        drawSplit(d);
      }
      begin = end;
    }
  };

  // Moving objects, grouped by material to save state changes.
  auto& dynamic = I.lists.moving;
  auto& foggedDynamic = I.lists.foggedMoving;
  dynamic.clear();
  foggedDynamic.clear();
  {
    auto& near = I.lists.nearMoving;
    near.clear();
    for (MeshRenderer* r : MeshRenderer::All()) {
      if (r->isStatic || !r->visible()) continue;
      const Bounds b = r->bounds();
      if (frustumCulling && !frustum.Sees(b)) {
        ++stats_.culled;
        continue;
      }
      if (occluded(b)) continue;
      const float d = SqrDistanceToBox(camPos, b);
      if (d >= foggedOut && !r->materials[0]->transparent)
        foggedDynamic.push_back(r);
      else
        near.emplace_back(d, r);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [d, r] : near) dynamic.push_back(r);
  }
  auto drawDynamic = [&](MeshRenderer* r) {
    if (!lookOf(*r)) return;  // too small to see from here
    useLampsFor(r->bounds(), *r->materials[0]);
    useMaterial(r->materials[0]);
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(r->localToWorld())));
    glUniformMatrix3fv(lit->u.normalMat, 1, GL_FALSE, &nm[0][0]);
    countPlaced(*r, drawLook(*r, lit->u.model), kPicture);
    ++stats_.drawCalls;
    ++stats_.dynamicObjects;
  };

  glDisable(GL_BLEND);
  auto prepassStatic = [&] {
    if (depthPrepass) {
      // Depth first with a trivial shader, then colour only where a surface is the nearest: the
      // lit shader runs about once per pixel however many buildings stand behind each other.
      glUseProgram(I.depthOnly);
      glUniformMatrix4fv(I.depthViewProj, 1, GL_FALSE, &vp[0][0]);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glUniformMatrix4fv(I.depthModel, 1, GL_FALSE, &identity[0][0]);
      for (size_t i = 0; i < opaqueBatches.size() && prepassed(opaqueSqrDistance[i]); ++i) {
        drawRuns(*opaqueBatches[i]);
        ++stats_.depthDrawCalls;
        countBatch(*opaqueBatches[i], kDepthPass, true);
      }
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glUseProgram(lit->id);
    }
  };
  // Moving objects go through no pre-pass: they are drawn first, nearest first, writing their
  // depth, so the town behind them is not lit where they stand (the bus is always near the
  // camera). That saves their vertex work a second time on the calling thread.
  auto drawMovingSolids = [&] {
    for (size_t i = 0; i < dynamic.size(); ++i)
      if (!dynamic[i]->materials[0]->transparent) {
        depthWrites(true);
        drawDynamic(dynamic[i]);
      }
  };
  auto drawFogged = [&](bool staticOnes, bool movingOnes) {
    if ((staticOnes && !foggedBatches.empty()) || (movingOnes && !foggedDynamic.empty())) {
      glUseProgram(I.flat);
      glUniformMatrix4fv(I.flatViewProj, 1, GL_FALSE, &vp[0][0]);
      glUniform4f(I.flatColor, fc.r, fc.g, fc.b, 1.f);
      glUniformMatrix4fv(I.flatModel, 1, GL_FALSE, &identity[0][0]);
      for (const Impl::Batch* b : foggedBatches) {
        if (!staticOnes) break;
        drawRuns(*b);
        ++stats_.drawCalls;
        ++stats_.foggedDraws;
        countBatch(*b, kPicture, true);
      }
      for (MeshRenderer* r : foggedDynamic) {
        if (!movingOnes) break;
        countPlaced(*r, drawLook(*r, I.flatModel), kPicture);
        ++stats_.drawCalls;
        ++stats_.foggedDraws;
      }
    }
  };
  if (still) {
    // The boxes of the picture where moving casters' shadows can fall: there the static world is
    // drawn again, in the same steps as a whole frame, with the whole sun picture.
    float groundY = std::numeric_limits<float>::max();
    for (const Impl::Batch* b : opaqueBatches) groundY = std::min(groundY, b->bounds.min().y);
    const std::vector<PixelBox> redraw =
        ShadowFallBoxes(movingCasters, shadowVP, shadowPixels, groundY, vp, scene.width, scene.height);
    stats_.stillRedrawPixels = 0;
    for (const PixelBox& box : redraw) stats_.stillRedrawPixels += box.area();
    auto scissorTo = [&](const PixelBox& box) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    };
    auto sunPicture = [&](GLuint tex) {
      if (!shadowed) return;
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, tex);
      glActiveTexture(GL_TEXTURE0);
    };
    // The static world's colour as a whole frame draws it after the moving objects; leaves the
    // depth as the pre-pass does.
    auto drawStaticColour = [&] {
      drawBatches(false);
      glDepthFunc(GL_LESS);
      glDepthMask(GL_TRUE);
      drawFogged(true, false);
      glUseProgram(lit->id);
      if (depthPrepass) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
      }
      writingDepth = !depthPrepass;
    };
    // Where the scene can differ from the kept picture: under what moves (unknown where one reaches
    // behind the camera, and everywhere under see-through surfaces and particles, drawn over all),
    // where moving shadows fall, and the sky.
    std::vector<PixelBox> movingBoxes;
    bool movingBoxed = true;
    std::vector<Vector3> points;
    for (const std::vector<MeshRenderer*>* list : {&dynamic, &foggedDynamic})
      for (MeshRenderer* r : *list) {
        // Its own vertices while they are not many (a turning disc's box on screen is far wider
        // than the disc): its stand-in's lie among them.
        PixelBox box;
        bool boxed = false;
        if (r->mesh && !r->mesh->vertices.empty() && r->mesh->vertices.size() <= 4096) {
          const glm::mat4 m = r->localToWorld();
          points.clear();
          for (const Vector3& v : r->mesh->vertices) points.push_back(Vector3(m * Vector4(v, 1.f)));
          boxed = ScreenBoxOf(points, vp, scene.width, scene.height, box);
        } else {
          boxed = ScreenBoxOf(r->bounds(), vp, scene.width, scene.height, box);
        }
        if (!boxed) movingBoxed = false;
        if (!box.empty()) movingBoxes.push_back(box);
      }
    // A bus is a score of parts: their boxes joined where that adds little, before the joins below.
    JoinBoxes(movingBoxes, static_cast<long>(scene.width) * scene.height / 64, 8);
    bool overAll = !clearBatches.empty();
    for (ParticleEffect* e : ParticleEffect::All()) overAll = overAll || (e->isActiveAndEnabled() && !e->particles().empty());
    if (!I.stillValid) {
      // Kept again: the static world's solid surfaces drawn as a whole frame draws them, into the
      // frame's own picture (so with its formats, pixel for pixel the same), with the static
      // town's sun picture alone, and copied out before anything else is drawn.
      sunPicture(I.staticShadowTex);
      prepassStatic();
      drawStaticColour();
      sunPicture(I.shadowTex);
      I.CopyStill(sceneTarget, I.stillFbo, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      I.FindStillSky();
      I.stillValid = true;
      stats_.stillPictureDrawn = true;
    } else {
      // The colour whole; the depth only where something reads it: under what moves (its depth
      // test), where the sky may show, nowhere else unless see-through surfaces or particles are
      // drawn (anywhere). The boxes drawn again clear and make their own.
      // Over the last frame, which the picture still holds, the colour only where this frame's
      // scene or the last one's can differ from the kept picture.
      I.drawingChanges = drawChangesOnly && movingBoxed && !overAll && I.stillSkyKnown &&
                         I.frameReady && I.changesBase == I.frame - 1 && I.changesW == W && I.changesH == H;
      // The boxes drawn again are drawn over whole, their depth cleared and made again and every
      // pixel's colour too (a static surface, what moves, or under a sky the sky in its box): no
      // copy there.
      auto pastRedraw = [&](const std::vector<PixelBox>& boxes) {
        std::vector<PixelBox> apart = ApartBoxes(redraw);
        const auto skip = static_cast<std::ptrdiff_t>(apart.size());
        apart.insert(apart.end(), boxes.begin(), boxes.end());
        apart = ApartBoxes(apart);
        return std::vector<PixelBox>(apart.begin() + skip, apart.end());
      };
      if (I.drawingChanges) {
        I.changedBoxes = I.lastChanged;
        I.changedBoxes.insert(I.changedBoxes.end(), movingBoxes.begin(), movingBoxes.end());
        I.changedBoxes.insert(I.changedBoxes.end(), redraw.begin(), redraw.end());
        I.changedBoxes.insert(I.changedBoxes.end(), I.stillSky.begin(), I.stillSky.end());
        JoinBoxes(I.changedBoxes, static_cast<long>(W) * H / 64, 6);
        const std::vector<PixelBox> copied =
            cam->clearFlags == CameraClearFlags::Skybox ? pastRedraw(I.changedBoxes) : ApartBoxes(I.changedBoxes);
        for (const PixelBox& box : copied) I.CopyStillBoxInto(sceneTarget, box, GL_COLOR_BUFFER_BIT);
      } else {
        I.CopyStill(I.stillFbo, sceneTarget, GL_COLOR_BUFFER_BIT);
      }
      const bool wholeDepth = !I.stillSkyKnown || overAll || !movingBoxed;
      std::vector<PixelBox> depthBoxes = movingBoxes;
      depthBoxes.insert(depthBoxes.end(), I.stillSky.begin(), I.stillSky.end());
      JoinBoxes(depthBoxes, static_cast<long>(scene.width) * scene.height / 64, 8);
      if (wholeDepth)
        I.CopyStill(I.stillFbo, sceneTarget, GL_DEPTH_BUFFER_BIT);
      else
        for (const PixelBox& box : pastRedraw(depthBoxes)) I.CopyStillBoxInto(sceneTarget, box, GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
    // In the boxes: the depth cleared and the pre-pass; then what moves, everywhere (elsewhere over
    // the kept depth); then the static world's colour in the boxes.
    glDepthMask(GL_TRUE);
    for (const PixelBox& box : redraw) {
      scissorTo(box);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    writingDepth = !depthPrepass;
    glDepthFunc(GL_LESS);
    for (const PixelBox& box : redraw) {
      scissorTo(box);
      prepassStatic();
      glDepthFunc(GL_LESS);
      glDepthMask(GL_TRUE);
    }
    glDisable(GL_SCISSOR_TEST);
    if (depthPrepass) {
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
    }
    drawMovingSolids();
    for (const PixelBox& box : redraw) {
      scissorTo(box);
      drawStaticColour();
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    drawFogged(false, true);
    I.stillUsed = true;
    I.nextChangesKnown = movingBoxed && !overAll && I.stillSkyKnown;
    I.nextChanged = std::move(movingBoxes);
    I.nextChanged.insert(I.nextChanged.end(), redraw.begin(), redraw.end());
    I.nextChanged.insert(I.nextChanged.end(), I.stillSky.begin(), I.stillSky.end());
    EndPass("over the kept picture");
  } else {
    EndPass("frame set-up");
    prepassStatic();
    EndPass("depth pre-pass");
    drawMovingSolids();
    EndPass("moving solids");
    drawBatches(false);
    EndPass("static town");
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    drawFogged(true, true);
    EndPass("past the fog");
  }
  // Over the kept picture the sky can show only where it shows no static surface: elsewhere every
  // pixel of the sky would fail the depth test.
  const bool skyBoxed = still && I.stillSkyKnown;
  // Elsewhere, not over the part of the picture the scene's solid ground takes whole: a software
  // driver pays for every pixel of the sky's triangle, those that fail the depth test too.
  if (cam->clearFlags == CameraClearFlags::Skybox) {
    if (skyBoxed) {
      if (!I.stillSky.empty()) drawSky(&I.stillSky);
      for (const PixelBox& box : I.stillSky) stats_.skyPixels += box.area();
    } else {
      SolidGround::Gather(I.grounds);
      if (I.grounds.empty()) {
        drawSky(nullptr);
        stats_.skyPixels = static_cast<long>(scene.width) * scene.height;
      } else {
        I.skyBoxes.assign(1, SkyBoxOver(I.grounds, glm::inverse(proj * glm::mat4(glm::mat3(view))), camPos,
                                        cam->nearClipPlane, cam->farClipPlane, scene.width, scene.height));
        stats_.skyPixels = I.skyBoxes[0].area();
        if (!I.skyBoxes[0].empty()) drawSky(&I.skyBoxes);
      }
    }
  }
  EndPass("sky");
  glUseProgram(lit->id);
  glEnable(GL_CULL_FACE);

  // See-through surfaces after the solid ones, far to near.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawBatches(true);
  auto& clear = I.lists.seeThroughMoving;
  clear.clear();
  for (MeshRenderer* r : dynamic)
    if (r->materials[0]->transparent) clear.push_back(r);
  std::sort(clear.begin(), clear.end(), [&](MeshRenderer* a, MeshRenderer* b) {
    return Vec::Distance(a->bounds().center, camPos) > Vec::Distance(b->bounds().center, camPos);
  });
  for (MeshRenderer* r : clear) drawDynamic(r);
  EndPass("see-through");

  // Particles: camera-facing quads, streaks stretched along their fall.
  {
    Vector3 camRight = cam->transform()->right(), camUp = cam->transform()->up(), camFwd = cam->transform()->forward();
    auto& v = I.quadScratch;
    v.clear();
    for (ParticleEffect* e : ParticleEffect::All()) {
      if (!e->isActiveAndEnabled() || e->particles().empty()) continue;
      for (const Particle& p : e->particles()) {
        Vector3 toP = p.position - camPos;
        if (glm::dot(toP, camFwd) < cam->nearClipPlane) continue;
        Vector3 ax = camRight * (p.size * 0.5f), ay = camUp * (p.size * 0.5f);
        if (e->stretch > 1.f) {
          Vector3 along = Vec::Normalized(p.velocity - camFwd * glm::dot(p.velocity, camFwd));
          if (glm::length(along) < 0.5f) along = camUp;
          Vector3 side = Vec::Normalized(glm::cross(camFwd, along));
          ax = side * (p.size * 0.5f);
          ay = along * (p.size * 0.5f * e->stretch);
        }
        Color c = e->ColorAt(p);
        uint8_t col[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        const Vector3 corners[4] = {p.position - ax - ay, p.position + ax - ay, p.position + ax + ay, p.position - ax + ay};
        const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
          QuadVertex q{};
          std::memcpy(q.pos, &corners[k], sizeof q.pos);
          q.uv[0] = uvs[k][0];
          q.uv[1] = uvs[k][1];
          std::memcpy(q.col, col, 4);
          v.push_back(q);
        }
      }
    }
    size_t quads = v.size() / 4;
    stats_.particles = static_cast<int>(quads);
    if (quads) {
      glDisable(GL_CULL_FACE);
      glUseProgram(I.particle);
      glUniformMatrix4fv(glGetUniformLocation(I.particle, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
      glUniform3fv(glGetUniformLocation(I.particle, "uCamPos"), 1, &camPos[0]);
      glUniform3f(glGetUniformLocation(I.particle, "uFogColor"), fc.r, fc.g, fc.b);
      glUniform4f(glGetUniformLocation(I.particle, "uFog"), fogMode, RenderSettings::fogDensity,
                  RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
      I.EnsureQuadIndices(quads);
      glBindVertexArray(I.quadVao);
      glBindBuffer(GL_ARRAY_BUFFER, I.quadVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(QuadVertex)), v.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
      ++stats_.drawCalls;
    }
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  EndPass("particles");
  if (I.drawingChanges && sceneTarget != I.target) {
    // The scene's boxes on the window: each window pixel there, and those whose filter reads a
    // scene pixel there, stretched again from the scene's picture (which holds all of this frame).
    const float sx = static_cast<float>(W) / static_cast<float>(scene.width), sy = static_cast<float>(H) / static_cast<float>(scene.height);
    auto grown = [](float v, int n) { return static_cast<int>(std::clamp(v, 0.f, static_cast<float>(n))); };
    for (PixelBox& b : I.changedBoxes)
      b = {grown(std::floor(static_cast<float>(b.x0 - 1) * sx) - 1.f, W), grown(std::floor(static_cast<float>(b.y0 - 1) * sy) - 1.f, H),
           grown(std::ceil(static_cast<float>(b.x1 + 1) * sx) + 1.f, W), grown(std::ceil(static_cast<float>(b.y1 + 1) * sy) + 1.f, H)};
    I.ScaleSceneUp(W, H, &I.changedBoxes);
  } else {
    I.ScaleSceneUp(W, H);
  }
  EndPass("scaling up");
  stats_.programsBuilt = static_cast<int>(I.litBuilt - litBefore);
}

// The scissor box of an interface quad's clip.
static PixelBox ClipBox(const Rect& clip) {
  const int x = static_cast<int>(std::floor(clip.x)), y = static_cast<int>(std::floor(clip.y));
  return {x, y, x + static_cast<int>(std::ceil(clip.width)), y + static_cast<int>(std::ceil(clip.height))};
}

void Renderer::EndGUI() {
  UiDrawList& list = UiDrawList::Current();
  if (headless()) {
    list.Clear();
    return;
  }
  Impl& I = *impl_;
  EndPass("between the scene and the interface");
  int W = std::max(Screen::width, 1), H = std::max(Screen::height, 1);
  I.EnsureTarget(W, H);
  glBindFramebuffer(GL_FRAMEBUFFER, I.target);
  glViewport(0, 0, W, H);

  const auto& quads = list.quads();
  stats_.uiQuads = static_cast<int>(quads.size());
  stats_.uiPixelsLeftOut = 0;
  // What the next frame needs to draw only what changed over this one (see drawChangesOnly).
  const bool keepQuads = I.nextChangesKnown && drawChangesOnly;
  std::vector<PixelBox> quadBoxes, inBoxes;
  std::vector<uint8_t> scissored;  // a turned quad drawn whole, scissored to the box of what shows
  std::vector<GLuint> runTex, runSamplers;
  bool drawnInBoxes = false;
  if (!quads.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(I.uiPlain);
    glUniform2f(glGetUniformLocation(I.uiPlain, "uScreen"), static_cast<float>(W), static_cast<float>(H));
    glUseProgram(I.ui);
    glUniform2f(glGetUniformLocation(I.ui, "uScreen"), static_cast<float>(W), static_cast<float>(H));
    glUniform1i(glGetUniformLocation(I.ui, "uTex"), 0);
    bool plainInUse = false, blending = true;
    glActiveTexture(GL_TEXTURE0);
    // The pictures this pass puts on the GPU for the first time are read several at a time.
    Texture::MakePixels(I.NotYetUploaded(quads, [](const DrawQuad& q) -> const std::shared_ptr<Texture>& { return q.texture; }));

    // Runs of quads with the same picture and clip draw in one call, keeping the order; their
    // pictures are looked up first (and put on the GPU), as what is drawn over the last frame
    // and the parts of each quad drawn depend on them.
    auto runEnd = [&](size_t i) {
      size_t j = i + 1;
      while (j < quads.size() && quads[j].texture == quads[i].texture && quads[j].clip == quads[i].clip) ++j;
      return j;
    };
    runTex.assign(quads.size(), 0);
    runSamplers.assign(quads.size(), 0);
    for (size_t i = 0, j = 0; i < quads.size(); i = j) {
      j = runEnd(i);
      GLuint sampler = 0;
      const GLuint tex = I.TextureFor(quads[i].texture, true, sampler);
      std::fill(runTex.begin() + static_cast<std::ptrdiff_t>(i), runTex.begin() + static_cast<std::ptrdiff_t>(j), tex);
      std::fill(runSamplers.begin() + static_cast<std::ptrdiff_t>(i), runSamplers.begin() + static_cast<std::ptrdiff_t>(j), sampler);
    }

    auto& v = I.quadScratch;
    v.clear();
    v.reserve(quads.size() * 4);
    quadBoxes.clear();
    // Quad k is drawn as the pieces [firstPiece[k], firstPiece[k + 1]) of the vertex buffer: the
    // parts of its rectangle its picture shows in (see trimQuads), or the whole of it.
    auto& firstPiece = I.quadPieces;
    firstPiece.assign(quads.size() + 1, 0);
    auto& parts = I.quadParts;
    scissored.assign(quads.size(), 0);
    for (size_t n = 0; n < quads.size(); ++n) {
      const DrawQuad& q = quads[n];
      firstPiece[n] = v.size() / 4;
      const PictureShape* shape = trimQuads && runTex[n] != I.whiteTex ? I.ShapeOf(q.texture) : nullptr;
      if (shape)
        ShownParts(q, *shape, parts);
      else
        parts.assign(1, Rect{0.f, 0.f, 1.f, 1.f});
      const float cs = q.rotationDegrees != 0.f ? std::cos(q.rotationDegrees * Mathf::Deg2Rad) : 1.f;
      const float sn = q.rotationDegrees != 0.f ? std::sin(q.rotationDegrees * Mathf::Deg2Rad) : 0.f;
      Vector2 lo{std::numeric_limits<float>::max()}, hi{std::numeric_limits<float>::lowest()};
      uint8_t col[4] = {ToByte(q.color.r), ToByte(q.color.g), ToByte(q.color.b), ToByte(q.color.a)};
      // A turned quad is drawn whole, within the screen box of its one part: its triangles cut
      // into parts would not meet the ones drawn whole quite where they did.
      const bool boxedWhole = q.rotationDegrees != 0.f && parts.size() == 1 && !(parts[0] == Rect{0.f, 0.f, 1.f, 1.f});
      scissored[n] = boxedWhole;
      auto corner = [&](float s, float t) {
        // The whole rectangle's corners come out as they always did (x + 0 * w, x + 1 * w).
        Vector2 c{q.rect.x + s * q.rect.width, q.rect.y + t * q.rect.height};
        if (q.rotationDegrees == 0.f) return c;
        const Vector2 d = c - q.pivot;
        return q.pivot + Vector2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
      };
      for (const Rect& part : parts) {
        const Rect drawn = boxedWhole ? Rect{0.f, 0.f, 1.f, 1.f} : part;
        const float s[4] = {part.x, part.x + part.width, part.x + part.width, part.x};
        const float t[4] = {part.y, part.y, part.y + part.height, part.y + part.height};
        const float ds[4] = {drawn.x, drawn.x + drawn.width, drawn.x + drawn.width, drawn.x};
        const float dt[4] = {drawn.y, drawn.y, drawn.y + drawn.height, drawn.y + drawn.height};
        for (int k = 0; k < 4; ++k) {
          const Vector2 c = corner(s[k], t[k]);
          lo = glm::min(lo, c);
          hi = glm::max(hi, c);
          const Vector2 d = boxedWhole ? corner(ds[k], dt[k]) : c;
          QuadVertex qv{};
          qv.pos[0] = d.x;
          qv.pos[1] = d.y;
          qv.uv[0] = q.uv.x + ds[k] * q.uv.width;
          qv.uv[1] = q.uv.y + dt[k] * q.uv.height;
          std::memcpy(qv.col, col, 4);
          v.push_back(qv);
        }
      }
      // The pixels it can touch: its pieces' box a pixel wider, within its clip (none without pieces).
      PixelBox box;
      if (!parts.empty()) {
        auto px = [](float f, int m) { return static_cast<int>(std::clamp(f, 0.f, static_cast<float>(m))); };
        box = {px(std::floor(lo.x) - 1.f, W), px(std::floor(lo.y) - 1.f, H), px(std::ceil(hi.x) + 1.f, W),
               px(std::ceil(hi.y) + 1.f, H)};
        if (q.clip.width > 0.f && q.clip.height > 0.f) box = Overlap(box, ClipBox(q.clip));
      }
      quadBoxes.push_back(box);
      if (shape) {
        const float area = std::fabs(q.rect.width * q.rect.height);
        float kept = boxedWhole ? static_cast<float>(box.area()) : 0.f;
        if (!boxedWhole)
          for (const Rect& part : parts) kept += part.width * part.height * area;
        stats_.uiPixelsLeftOut += static_cast<long>(std::max(area - kept, 0.f));
      }
    }
    firstPiece[quads.size()] = v.size() / 4;
    I.EnsureQuadIndices(v.size() / 4);
    glBindVertexArray(I.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(QuadVertex)), v.data(), GL_STREAM_DRAW);
    if (I.drawingChanges) {
      inBoxes = I.InterfaceBoxes(quads, runTex, quadBoxes, stats_.changedPixels);
      drawnInBoxes = true;
    }
    size_t i = 0;
    while (i < quads.size()) {
      size_t j = runEnd(i);
      // A quad scissored to what shows of it is drawn by itself.
      for (size_t k = i; k < j; ++k)
        if (scissored[k]) {
          j = k == i ? i + 1 : k;
          break;
        }
      if (scissored[i] && quadBoxes[i].empty()) {  // wholly off the screen or its clip
        i = j;
        continue;
      }
      const Rect& clip = quads[i].clip;
      const bool clipped = clip.width > 0.f && clip.height > 0.f;
      if (clipped || scissored[i]) {
        const PixelBox cb = scissored[i] ? quadBoxes[i] : ClipBox(clip);  // the quad's box is within its clip
        glEnable(GL_SCISSOR_TEST);
        glScissor(cb.x0, cb.y0, cb.x1 - cb.x0, cb.y1 - cb.y0);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      GLuint sampler = runSamplers[i];
      GLuint tex = runTex[i];
      glBindTexture(GL_TEXTURE_2D, tex);
      glBindSampler(0, sampler);
      // Quads of one colour (or of a picture not read yet, drawn white) look nothing up: their
      // colour times white is their colour. Those wholly opaque are not blended either: drawn
      // over what lies under them, they replace it exactly as blending would.
      const bool plain = plainQuads && tex == I.whiteTex;
      bool opaque = plain;
      for (size_t k = i; k < j && opaque; ++k) opaque = ToByte(quads[k].color.a) == 255;
      if (plain != plainInUse) {
        plainInUse = plain;
        glUseProgram(plain ? I.uiPlain : I.ui);
      }
      if (!opaque != blending) {
        blending = !opaque;
        if (blending)
          glEnable(GL_BLEND);
        else
          glDisable(GL_BLEND);
      }
      const size_t p0 = firstPiece[i], p1 = firstPiece[j];
      auto draw = [&] {
        if (p1 == p0) return;  // nothing of the run shows
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((p1 - p0) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(p0 * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
      };
      if (!drawnInBoxes) {
        draw();
      } else {
        // Over the last frame: once in each box this run's quads reach.
        PixelBox reach;
        for (size_t k = i; k < j; ++k)
          if (!quadBoxes[k].empty()) reach = reach.empty() ? quadBoxes[k] : Enclosing(reach, quadBoxes[k]);
        glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& box : inBoxes) {
          const PixelBox b = Overlap(Overlap(box, reach), clipped ? ClipBox(clip) : box);
          if (b.empty()) continue;
          glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
          draw();
        }
      }
      i = j;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
  } else if (I.drawingChanges) {
    // No quads: where the last frame's lay, the scene comes back.
    I.InterfaceBoxes(quads, runTex, quadBoxes, stats_.changedPixels);
  }
  if (keepQuads)
    I.KeepDrawnQuads(quads, runTex, quadBoxes);
  else
    I.lastQuads.clear();
  I.changesBase = I.nextChangesKnown ? I.frame : -1;
  I.changesW = W;
  I.changesH = H;
  I.lastChanged = std::move(I.nextChanged);
  list.Clear();

  if (I.threaded) {
    stats_.shownFromThread = true;
    I.frameReady = true;
    EndPass("interface");
    stats_.presenterWaitMs += I.presenter->Show(I.colorTex, I.fbW, I.fbH);
    return;
  }
  // Present: copy the offscreen frame to the window (drawn there already when direct).
  if (!I.direct) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  I.frameReady = true;
  EndPass("interface");
  window_->SwapBuffers();
  EndPass("swap");
}

void Renderer::AimAtPresentersPicture() {
  Impl& I = *impl_;
  if (!StartPresenter()) return;
  I.WaitForPresenter();
  const bool wasDirect = I.direct, windowReady = I.frameReady;
  I.direct = false;
  I.EnsureTarget(std::max(Screen::width, 1), std::max(Screen::height, 1));
  I.direct = wasDirect;
  // A frame drawn into the window is still there to read.
  if (wasDirect) I.frameReady = windowReady;
}

bool Renderer::StartPresenter() {
  Impl& I = *impl_;
  if (I.presenter && I.presenter->failed()) {
    I.presenter.reset();
    I.presenterFailed = true;
  }
  if (!I.presenter && !I.presenterFailed) {
    I.presenter = FramePresenter::Start(*window_);
    I.presenterFailed = !I.presenter;
  }
  return I.presenter != nullptr;
}

void Renderer::WaitUntilShown() {
  if (!headless()) ShowFromMainThread();
}

void Renderer::ShowFromMainThread() {
  Impl& I = *impl_;
  I.WaitForPresenter();
  if (I.mainOnHidden) {
    window_->UseHiddenSurface(false);
    I.mainOnHidden = false;
  }
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (headless() || !impl_->frameReady) return false;
  Impl& I = *impl_;
  width = I.fbW;
  height = I.fbH;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // The window's back buffer holds the frame through the swap when it was drawn there.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, I.direct ? 0 : I.fbo);
  if (I.direct) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads bottom row first; pictures are stored top row first. The window shows no alpha.
  rgba.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

bool Renderer::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    Log::Error("screenshot: nothing drawn to save (" + path + ")");
    return false;
  }
  if (!Png::Write(path, w, h, px)) return false;
  Log::Write("screenshot: " + path);
  return true;
}

}  // namespace engine
