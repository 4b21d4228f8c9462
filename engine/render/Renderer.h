#pragma once
// Draws the frame: the sky, the 3D scene from Camera::main() (static objects from merged buffers,
// moving ones one by one, both culled by their boxes), particles, then the interface quads of
// UiDrawList::Current(), and presents it. Without a window it draws nothing and needs no GPU.
//
// In the frame, Render() draws the 3D scene and EndGUI() draws the interface list and swaps:
// the immediate-mode pass runs between the two, so its quads show in the same frame.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Culling.h"

namespace engine {

class Texture;
class Window;

class Renderer : public EngineSystem {
 public:
  static constexpr int kMaxPointLights = 16;

  struct Stats {
    int drawCalls = 0;           // of the picture itself; the shadow map's are shadowCasters
    int depthDrawCalls = 0;      // of the depth pre-pass
    int staticBatches = 0;       // merged buffers drawn
    int staticObjects = 0;       // renderers merged into them
    int dynamicObjects = 0;      // drawn one by one
    int culled = 0;              // batches and objects outside the view
    int pointLights = 0;
    int particles = 0;
    int uiQuads = 0;
    long uiPixelsLeftOut = 0;    // of the interface quads' own, where their pictures show nothing (trimQuads)
    int shadowCasters = 0;       // draw calls into the shadow map
    int lampDraws = 0;           // draw calls with lamps in reach
    int foggedDraws = 0;         // draw calls wholly past the end of the fog, drawn in its colour
    int programsBuilt = 0;       // builds of the lit shader made in the frame
    int materialChanges = 0;     // times the lit draws went on to another material
    int litBuildChanges = 0;     // times the lit draws went on to another build of the lit shader
    bool staticShadowRedrawn = false;  // the static town's shadow picture was drawn again
    bool stillPictureDrawn = false;    // the kept still picture was drawn (again) this frame
    bool shownFromThread = false;      // the frame is shown by the presenter's thread (presentThread)
    // What the main thread waited for the presenter in the frame: for the picture it draws into to
    // be shown, and for the last frame to be taken. Long waits: the drawing threads set the pace.
    double presenterWaitMs = 0;
    // Of the frame drawn over the kept still picture: the pixels where the static world was drawn
    // again (where moving casters' shadows can fall); -1 when the frame was drawn whole.
    long stillRedrawPixels = -1;
    // Of a frame drawn over the last one where only what changed was drawn again (drawChangesOnly):
    // the pixels drawn, scene and interface; -1 when the frame was drawn whole.
    long changedPixels = -1;
    long shadowCopyTexels = 0;   // of the static town's shadow picture copied into the frame's
    long triangles = 0;          // of the picture itself
    int sceneWidth = 0, sceneHeight = 0;  // of the picture the 3D scene was drawn into
    long depthTriangles = 0;     // of the depth pre-pass
    int occluders = 0;           // occluders judged against (see occlusionCulling)
    int occluded = 0;            // stretches, parts and moving objects (and sun casters) left out behind them
    long shadowTriangles = 0;    // into the sun's picture (the static town's only when redrawn)
    long skyPixels = 0;          // the sky was drawn over: its box, not where a solid ground took the view whole
    // With countGroups on: the triangles of each pass and the draws, by MeshRenderer::group.
    // The picture's triangles are also told by the distance of their piece from the camera, in
    // bands from kBandFrom[i] metres.
    static constexpr int kDistanceBands = 5;
    static constexpr float kBandFrom[kDistanceBands] = {0.f, 30.f, 60.f, 120.f, 240.f};
    struct Group {
      std::string name;
      long triangles = 0, depthTriangles = 0, shadowTriangles = 0;
      int draws = 0;
      long byDistance[kDistanceBands] = {};
    };
    std::vector<Group> groups;
    // With timePasses on: the frame's passes in order, each with what the calling thread spent
    // handing it to the driver and what its drawing took after that, in milliseconds.
    struct PassTime {
      const char* name;
      double handOverMs = 0, drawingMs = 0;
    };
    std::vector<PassTime> passes;
  };

  // Creates the renderer for this window (null: headless) and adds it to the engine.
  static Renderer& Install(Window* window);
  static void Uninstall();
  static Renderer* instance();

  explicit Renderer(Window* window);
  ~Renderer() override;

  bool headless() const;
  void Render() override;
  void EndGUI() override;
  void OnSceneUnloading(Scene& scene) override;
  int order() const override { return 1000; }

  // Both halves at once, for tools that draw outside the game loop.
  void RenderFrame();
  // The last finished frame, top row first. False headless.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // Waits until the window shows the last frame drawn (with presentThread it shows a frame while
  // the next is drawn) and makes the window current on this thread again: before reading or
  // drawing the window itself.
  void WaitUntilShown();
  bool SaveScreenshot(const std::string& path);

  // Work the first frame of a level would otherwise do, done ahead on frames with time to spare
  // (the loading screen): the builds of the lit shader a town asks for, each drawn once into the
  // frame's own picture by a triangle outside the view, since a software driver compiles a shader
  // again at its first draw with the frame's formats and states. Does about `budgetMs` of it per
  // call; true once all is done. Leaves the picture, the game and every setting as they were.
  bool WarmUp(double budgetMs);
  // The fog the coming scene is drawn in (none, or linear as in rain and snow), so the warm-up
  // makes its builds first; linear until told.
  void PreferWarmUpFog(bool fogged);
  // Merges the static objects and puts the scene's pictures and meshes on the GPU now; done by
  // itself when a scene has been built, so its first frame only draws.
  void PrepareScene();
  // Reads (or paints) these interface pictures, several at a time, and puts them on the GPU now, as
  // EndGUI would the first time it draws them: for a scene's first frame, prepared with the scene.
  void PreparePictures(const std::vector<std::shared_ptr<Texture>>& pictures);
  long litBuilds() const;  // builds of the lit shader made so far
  long litBuildsHeld() const;  // of them, those not let go
  // When a scene with a 3D world is prepared, let go of the lit builds that neither the scene
  // before it drew nor its loading screen warmed up (the warm-up makes them again in its time).
  bool letUnusedBuildsGo = true;

  // Rebuild the merged static buffers on the next frame (done by itself when static objects
  // appear, vanish, move or change material).
  void InvalidateStaticBatches();
  // Hand the driver vertices and indices packed (VertexFormat.h): normals in ten bits a component,
  // the picture's coordinates only where a picture reads them, 16-bit indices where a buffer has
  // few enough vertices. The driver keeps a copy of each buffer: level 30's mesh buffers take
  // 8.2 MiB so against 14.2 MiB. Off: 36-byte vertices and 32-bit indices (the same picture within
  // a rounding of the light).
  bool compactVertices = true;
  // What the driver holds for the renderer's mesh buffers now (the merged town and the moving meshes).
  struct BufferBytes {
    size_t vertices = 0, indices = 0;
  };
  BufferBytes meshBufferBytes() const;
  bool frustumCulling = true;
  // Leave out what stands wholly behind one of the scene's solid boxes (Occluders: the walls of
  // the street's buildings) as the camera sees it: the stretches and parts of the merged town, moving
  // objects, and the moving sun casters whose shadow could only fall there. What is left out could
  // not be seen, so the picture is the same either way; the software driver takes in fewer
  // triangles on the calling thread.
  bool occlusionCulling = true;
  // Lay down depth first so the lit shader runs about once per pixel, for the surfaces within
  // `depthPrepassDistance`. Off: the software driver's calling thread takes in every triangle of
  // the pre-pass (about 8k a level frame) and now sets the pace of a level frame, while the opaque
  // surfaces drawn front to back leave its drawing threads little overdraw. Paired runs of 260
  // frames (1280x800): shown from the present thread, level 1 10.5-13.0 ms without against
  // 15.3-15.7 with, level 30 14.5-14.8 against 17.1-17.4, for the same CPU time within a second a
  // run; shown from the main thread, level 1 23.6-26.0 against 25.0-25.7 and level 30 26.3-26.5
  // against 26.1-26.6; the menu the same either way. On for a device whose pixels cost more than
  // its triangles.
  bool depthPrepass = false;
  // Moving objects stay out of it: they are drawn first of all, writing their depth.
  // Only what lies nearer than this (metres to its box) goes through the pre-pass; farther surfaces
  // are drawn front to back behind it with the depth test alone. The software rasterizer shades in
  // parallel but takes in and bins every triangle on the calling thread, twice with the pre-pass:
  // level 1 (1280x800, machine at load 50-60) spent 20-21 ms a frame on the main thread with all
  // of it, 15-18 ms within 60 m, 12-15 ms without, for frames of 52-61 ms either way, where the
  // drawing threads wait for the machine. On a quieter machine (load 3-11, paired runs of 260
  // frames, 1280x800) all of it gave level 1 frames of 33-42 ms with 16-20 ms on the main thread,
  // 20 or 40 m frames of 26-34 ms with 13-18 ms; without any, the main thread fell to 11-14 ms but
  // level 30 cost its drawing threads 3-4 CPU seconds more a run (its near overdraw).
  float depthPrepassDistance = 30.f;
  // The static world is cut into square cells this many metres a side, each merged per material.
  float staticCellSize = 200.f;
  // Sun shadows of everything solid, over a square of ground `shadowDistance` metres across in
  // front of the camera, from a depth picture of `shadowMapSize` pixels a side. Off, or a smaller
  // picture, for slow devices.
  bool shadows = true;
  int shadowMapSize = 1024;
  float shadowDistance = 90.f;
  // The 3D scene is drawn into a picture of this share of the window's width and height (0.25 to
  // 1) and stretched to the window with linear filtering; the interface is drawn at full size on
  // top, and screenshots are of the window's size either way. Below 1 for slow devices: the pixel
  // work of the scene falls with the square of it.
  float renderScale = 1.f;
  // Draw the frame straight into the window where the window keeps its picture through a swap
  // (found out at start; a software driver does): no copy of the finished frame, and screenshots
  // read the window. Off, or where the window does not keep it, the frame is drawn into a
  // picture of the renderer's own and copied to the window.
  bool drawToWindow = true;
  // Show finished frames from a thread of their own (FramePresenter) while the next frame is
  // drawn, where the driver gives a second context: the frame then costs about the larger of the
  // main thread's hand-over and the driver's drawing, not their sum. A still camera's frames drawn
  // over the last one (drawChangesOnly), frames without a camera and timed passes are shown from
  // the main thread.
  bool presentThread = true;
  // Light a merged batch stretch by stretch and part by part: the lamps that reach each, the
  // shadow look-up only on the shadowed ground, no fog where it lies wholly nearer than the fog's
  // start. Off, the batch is judged by its whole box (the same picture, more pixel work).
  bool litByPiece = true;
  // Draw a band of distance's opaque batches build by build of the lit shader (then material by
  // material), not batch by batch: level 1 changed build 75 times a frame batch by batch. Off:
  // each batch's builds in turn (the same picture, more changes).
  bool groupBandsByBuild = true;
  // Let the software driver's shader compiler code go from memory after the work that compiles
  // (warm-up, a scene's preparation) and every second or so of frames (see CodePages.h): mapped
  // back from the file cache when it runs again. Level 1 and level 30 peak 20-35 MB lower.
  bool releaseCompilerCode = true;
  // Draw the static town's sun picture with only the stretches and parts of each batch the sun's
  // box takes in. Off, every batch it touches is drawn whole (the same picture, more vertex work
  // on the calling thread: a batch's cell is larger than the box).
  bool sunByPiece = true;
  // Draw what moves into the sun's picture, where the camera sees it at full detail, as its mesh
  // coarsened on a grid of the picture's texel (made once a mesh): the shadow is the same to a
  // texel, and the software driver takes in a fraction of the vertices (the bus 4668 triangles
  // to about 2700).
  bool coarseSunCasters = true;

  // Keep the still part of the picture of a camera that asks for it (Camera::keepStillPicture)
  // while nothing its static world's look depends on changes. Off: every frame drawn whole.
  bool keepStillScene = true;
  // Draw the interface's quads of one colour without a picture to look up, and unblended where
  // they are opaque (the same pixels). Off: every quad through the picture and blending.
  bool plainQuads = true;
  // Draw an interface quad of a picture only over the parts of it where its picture shows (its
  // see-through margins left out: the same pixels), a quad whose picture shows nothing not at all.
  // Off: every quad whole.
  bool trimQuads = true;
  // Over the kept still picture, draw only where the frame can differ from the last one, which its
  // picture still holds: under what moves and where moving shadows fall, this frame and the last,
  // the sky, and where the interface's quads changed (appeared, went, moved or changed picture);
  // the interface is drawn again in those boxes alone. Off: the kept picture and the interface
  // drawn whole every frame (the same pixels).
  bool drawChangesOnly = true;
  bool keptStillScene() const;  // the last frame was drawn over the kept still picture
  bool drawingToWindow() const;  // the last frame was drawn straight into the window
  struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
  };
  // The scene's picture for a window of `width` x `height` at `scale` (taken as 0.25 to 1): each
  // side rounded to the nearest pixel, at least one.
  static Size SceneSize(int width, int height, float scale);
  // How the parts of merged meshes (MeshPart: a tree, a parked car) are drawn by their size on
  // screen: as their simpler stand-in below `standInPixels` across, not at all below `hiddenPixels`.
  DetailLimits partDetail;
  bool countGroups = false;  // fill Stats::groups (costs a little on every draw)
  // Wait for the driver at the end of each pass of the frame and time it (Stats::passes): for
  // finding where a frame's time goes. It slows the frame, since nothing overlaps any more; with
  // one drawing thread (LP_NUM_THREADS=1 on Mesa's software driver) a pass's drawing time is the
  // CPU time its pixels cost.
  bool timePasses = false;
  const Stats& stats() const { return stats_; }  // of the last frame

 private:
  // The presenter done and idle, the window current here again: for a frame shown from here.
  void ShowFromMainThread();
  bool StartPresenter();  // true once there is one to show frames (made the first time asked)
  // Starts the presenter and makes `fbo` the target the warm-up draws into: where the frames it
  // shows are drawn.
  void AimAtPresentersPicture();
  void StartPassClock();
  void EndPass(const char* name);  // with timePasses on: waits for the driver and times the pass

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Window* window_ = nullptr;
  Stats stats_;
  int sceneLoaded_ = -1;
};

}  // namespace engine
