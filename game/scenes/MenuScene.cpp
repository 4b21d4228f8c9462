#include "game/scenes/MenuScene.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/ScreenElements.h"
#include "game/core/GraphicsSettings.h"
#include "game/scenes/UiKit.h"
#include "game/services/WebViewController.h"
#include "game/ui/BackKey.h"
#include "game/ui/BusShowcase.h"
#include "game/ui/ExitPopUp.h"
#include "game/ui/LevelButton.h"
#include "game/ui/MenuNew.h"
#include "game/ui/VideoCoins.h"
#include "game/ui/WatchToUnlockWeapon.h"
#include "game/ui/busselection.h"
#include "game/ui/InterfaceSounds.h"
#include "game/ui/freeMode.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/ui/settingPage.h"
#include "game/vehicle/BusBody.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/scenes/OlderMenuScene.h"
#include "game/ui/older/Interface.h"

namespace game {
using namespace engine;

namespace {

constexpr int kLevels = 30;
constexpr int kBuses = 10;
const Color kAsphalt{0.23f, 0.24f, 0.27f, 1.f};
const Color kPanel{0.075f, 0.13f, 0.27f, 0.86f};  // navy, letting the town show through a little
const Color kBarBack{0.04f, 0.07f, 0.16f, 1.f};

// ---- small pieces ----

UiButton* NavyButton(Transform* parent, const std::string& name, const std::string& label, Vector2 anchor,
                     Vector2 pos, Vector2 size, std::function<void()> onClick) {
  UiButton* b = ui::Button(parent, name, label, anchor, pos, size, std::move(onClick), "buttonNavy");
  if (auto* t = b->GetComponentInChildren<UiText>()) {
    t->color = ui::kYellow;
    t->fontSize = static_cast<int>(size.y * 0.38f);
  }
  return b;
}

GameObject* Page(Transform* canvas, const std::string& name) { return ui::FullPanel(canvas, name); }

// The house banner strip takes the top middle of the screen (34 units high): titles and the logo
// start below it, so a banner never covers them.
constexpr float kBelowBanner = 40.f;

void Title(Transform* page, const std::string& text) {
  GameObject* band = ui::Panel(page, "TitleBand", {0.5f, 1.f}, {0, -kBelowBanner - 42.f}, {640, 84});
  ui::Fill(band, kPanel);
  ui::Text(band->transform(), "TitleText", text, 46, {0.5f, 0.5f}, {0, 0}, {620, 70}, ui::kYellow, true);
}

void BackButton(Transform* page, std::function<void()> onClick) {
  NavyButton(page, "BackBtn", "BACK", {0.f, 1.f}, {120, -60}, {200, 80}, std::move(onClick));
}

UiText* CoinBalance(Transform* page, const std::string& name) {
  GameObject* bar = ui::Panel(page, name + "Bar", {1.f, 1.f}, {-170, -60}, {300, 70});
  ui::Image(bar, "coinBar")->raycastTarget = false;
  UiText* t = ui::Text(bar->transform(), name, std::to_string(PlayerPrefs::GetInt("Total_Coins")), 34,
                       {0.5f, 0.5f}, {30, 0}, {220, 60}, ui::kWhite, true);
  return t;
}

// An option tile with an icon and a caption; `frame` receives its highlight (hidden by the owner).
GameObject* OptionTile(Transform* parent, const std::string& name, const std::string& icon, const std::string& caption,
                       Vector2 pos, float size, std::function<void()> onClick, GameObject** frame) {
  GameObject* tile = ui::Panel(parent, name, {0.5f, 0.5f}, pos, {size, size});
  ui::Image(tile, "optionTile");
  tile->AddComponent<UiButton>()->AddListener(std::move(onClick));
  ui::Image(ui::Panel(tile->transform(), name + "Icon", {0.5f, 0.5f}, {0, 14}, {size * 0.62f, size * 0.62f}), icon)
      ->raycastTarget = false;
  ui::Text(tile->transform(), name + "Caption", caption, 26, {0.5f, 0.f}, {0, 24}, {size, 36}, ui::kWhite, true);
  if (frame) {
    *frame = ui::Panel(tile->transform(), name + "Frame", {0.5f, 0.5f}, {0, 0}, {size + 20, size + 20});
    ui::Image(*frame, "selectFrame")->raycastTarget = false;
  }
  return tile;
}

std::shared_ptr<Material> Plain(Color c) { return Material::Create(c); }

void Solid(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh, Vector3 at, Color c,
           bool isStatic = true) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->set_localPosition(at);
  auto* r = g->AddComponent<MeshRenderer>(mesh, Plain(c));
  r->isStatic = isStatic;
}

// ---- the 3D backdrop: a road plate in front of a row of town houses, the bus turntable, camera, sun ----

using World = MenuWorld;

World BuildWorld() {
  World w;
  RenderSettings::skybox = Sky::ClearDay;
  RenderSettings::fog = false;
  RenderSettings::ambientLight = Color{0.42f, 0.45f, 0.52f, 1.f};
  GraphicsSettings::Apply();

  GameObject* root = GameObject::Create("MenuWorld");
  GameObject* cam = GameObject::Create("MenuCamera", root->transform());
  cam->tag = "MainCamera";
  w.camera = cam->transform();
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 36.f;
  camera->farClipPlane = 400.f;
  // The camera never moves here: the town behind the turntable is drawn once and kept.
  camera->keepStillPicture = true;
  cam->transform()->set_position({0.f, 6.4f, -26.f});
  // Aimed a little below the turntable's centre: the bus stands higher in the picture, clear of
  // the rating panel in the lower left at every screen shape.
  cam->transform()->LookAt(Vector3{0.f, -0.3f, 0.f});

  GameObject* sun = GameObject::Create("Sun", root->transform());
  auto* light = sun->AddComponent<Light>(LightType::Directional);
  light->intensity = 1.15f;
  light->color = Color{1.f, 0.96f, 0.88f, 1.f};
  sun->transform()->set_eulerAngles({48.f, -35.f, 0.f});
  RenderSettings::sun = light;

  Transform* r = root->transform();
  // Ground: grass, the street across, kerbs and lane dashes.
  Solid(r, "Grass", Mesh::Box({160.f, 0.1f, 120.f}), {0.f, -0.15f, 20.f}, Color{0.36f, 0.6f, 0.3f, 1.f});
  Solid(r, "Street", Mesh::Box({160.f, 0.1f, 22.f}), {0.f, -0.08f, 0.f}, kAsphalt);
  for (int i = -7; i <= 7; ++i)
    Solid(r, "Dash" + std::to_string(i + 7), Mesh::Box({3.f, 0.02f, 0.3f}), {i * 8.f, -0.02f, -9.f}, ui::kWhite);
  Solid(r, "KerbFar", Mesh::Box({160.f, 0.3f, 0.6f}), {0.f, 0.f, 11.3f}, Color{0.75f, 0.75f, 0.72f, 1.f});
  Solid(r, "Pavement", Mesh::Box({160.f, 0.25f, 6.f}), {0.f, -0.02f, 14.6f}, Color{0.66f, 0.65f, 0.62f, 1.f});

  // The row of houses and shops behind the street, built into one model.
  MeshBuilder town;
  const Color fronts[] = {{0.85f, 0.55f, 0.4f, 1.f}, {0.93f, 0.86f, 0.7f, 1.f}, {0.55f, 0.68f, 0.8f, 1.f},
                          {0.8f, 0.4f, 0.35f, 1.f},  {0.7f, 0.75f, 0.6f, 1.f},  {0.95f, 0.78f, 0.45f, 1.f}};
  auto box = Mesh::Box();
  float x = -70.f;
  for (int i = 0; x < 70.f; ++i) {
    float wdt = 8.f + static_cast<float>((i * 7) % 5) * 2.f;
    float hgt = 7.f + static_cast<float>((i * 5) % 4) * 3.5f;
    float cx = x + wdt * 0.5f;
    town.Add(*box, {cx, hgt * 0.5f, 22.f}, Quat::identity(), {wdt - 0.6f, hgt, 10.f}, fronts[i % 6]);
    town.Add(*box, {cx, hgt + 0.3f, 22.f}, Quat::identity(), {wdt - 0.2f, 0.6f, 10.4f}, Color{0.3f, 0.3f, 0.34f, 1.f});
    for (float wy = 2.2f; wy < hgt - 1.f; wy += 3.f)
      for (float wx = x + 1.6f; wx < x + wdt - 1.6f; wx += 2.4f)
        town.Add(*box, {wx, wy, 16.95f}, Quat::identity(), {1.2f, 1.5f, 0.1f}, Color{0.55f, 0.75f, 0.9f, 1.f});
    x += wdt;
  }
  {
    GameObject* g = GameObject::Create("Town", r);
    g->AddComponent<MeshRenderer>(town.Build("menuTown"), Plain(ui::kWhite))->isStatic = true;
  }

  // The turntable the buses stand on: a yellow ring round a grey disc.
  Solid(r, "TurntableRing", Mesh::Cylinder(8.6f, 0.16f, 48), {0.f, 0.f, 0.f}, ui::kYellow);
  GameObject* table = GameObject::Create("Turntable", r);
  table->transform()->set_localPosition({0.f, 0.1f, 0.f});
  Solid(table->transform(), "TurntableDisc", Mesh::Cylinder(8.2f, 0.12f, 48), {0.f, 0.f, 0.f},
        Color{0.55f, 0.57f, 0.6f, 1.f}, false);
  table->transform()->set_eulerAngles({0.f, 210.f, 0.f});  // the bus shows its side and nose
  w.turntable = table->transform();
  for (int i = 0; i < kBuses; ++i) {
    GameObject* bus = BuildBusBody(i, table->transform(), false);
    if (bus) {
      bus->transform()->set_localPosition({0.f, 0.06f, 0.f});
      // In the shop's daylight the lamps' glass glows but their light would only wash out the disc.
      for (Light* l : bus->GetComponentsInChildren<Light>(true))
        if (l->type == LightType::Point) l->set_enabled(false);
      bus->SetActive(false);
    }
    w.buses.push_back(bus);
  }
  return w;
}

// ---- pages ----

GameObject* BuildMainPage(Transform* canvas, MenuNew* menu, ExitPopUp* exitPopUp) {
  (void)exitPopUp;
  GameObject* page = Page(canvas, "MenuPage");
  Transform* p = page->transform();
  ui::Image(ui::Panel(p, "Logo", {0.5f, 1.f}, {0, -kBelowBanner - 110.f}, {560, 220}), "menuLogo")->raycastTarget = false;
  CoinBalance(p, "MenuCoins");

  ui::Button(p, "PlayBtn", "PLAY", {0.f, 0.5f}, {200, 40}, {330, 110}, [menu] { menu->ModeSelect(); });
  ui::Button(p, "BusesBtn", "BUSES", {0.f, 0.5f}, {200, -85}, {330, 96}, [menu] { menu->Busselection(); });
  ui::Button(p, "SettingsBtn", "SETTINGS", {0.f, 0.5f}, {200, -200}, {330, 96}, [menu] { menu->settings(); });
  NavyButton(p, "LeaderboardBtn", "LEADERBOARD", {1.f, 0.5f}, {-200, 40}, {330, 90}, [menu] { menu->LB(); });
  NavyButton(p, "AchievementsBtn", "ACHIEVEMENTS", {1.f, 0.5f}, {-200, -70}, {330, 90}, [menu] { menu->Ach(); });
  NavyButton(p, "MoreGamesBtn", "MORE GAMES", {1.f, 0.5f}, {-200, -180}, {330, 90}, [menu] { menu->moregames(); });
  NavyButton(p, "ExitBtn", "EXIT", {1.f, 0.f}, {-120, 60}, {200, 76}, [menu] { menu->ShowExit(true); });

  // A video for 100 coins, drawn in the older screen-picture style (bottom middle).
  ScreenPicture* free = ui::Picture("VideoCoins", "videoBadge", {0.5f - 110.f / 1280.f, 28.f / 800.f, 1.f}, p);
  free->gameObject()->AddComponent<VideoCoins>();
  GameObject* label = GameObject::Create("VideoCoinsText", free->transform());
  // Screen elements place themselves by world position: the child's offset is from the picture.
  label->transform()->set_localPosition(Vector3{0.5f + 30.f / 1280.f, 73.f / 800.f, 2.f} - free->transform()->localPosition());
  auto* t = label->AddComponent<ScreenText>();
  t->text = "+100";
  t->bold = true;
  t->fontSize = Screen::width / 36;
  t->anchor = TextAnchor::MiddleCenter;
  return page;
}

GameObject* BuildModePage(Transform* canvas, MenuNew* menu) {
  GameObject* page = Page(canvas, "ModeSelectPage");
  Transform* p = page->transform();
  Title(p, "CHOOSE A MODE");
  BackButton(p, [menu] { menu->BackToMenu(); });
  auto mode = [&](const std::string& name, const std::string& label, const std::string& sub, float x,
                  std::function<void()> fn) {
    GameObject* card = ui::Panel(p, name + "Card", {0.5f, 0.f}, {x, 150}, {440, 200});
    ui::Fill(card, kPanel);
    ui::Button(card->transform(), name, label, {0.5f, 1.f}, {0, -65}, {400, 110}, std::move(fn));
    ui::Text(card->transform(), name + "Sub", sub, 26, {0.5f, 0.f}, {0, 36}, {420, 40}, ui::kWhite);
  };
  mode("CareerBtn", "CAREER", "30 school runs around town", -260.f, [menu] { menu->CareerMode(); });
  mode("FreeRideBtn", "FREE RIDE", "500 seconds, your weather", 260.f, [menu] { menu->EnviSelect(true); });
  return page;
}

GameObject* BuildCareerPage(Transform* canvas, MenuNew* menu) {
  GameObject* page = Page(canvas, "CareerModePage");
  Transform* p = page->transform();
  Title(p, "CHOOSE A LEVEL");
  BackButton(p, [menu] { menu->ModeSelect(); });
  GameObject* grid = ui::Panel(p, "LevelGrid", {0.5f, 0.5f}, {0, -30}, {1230, 420});
  ui::Fill(grid, kPanel);
  for (int n = 1; n <= kLevels; ++n) {
    int col = (n - 1) % 10, row = (n - 1) / 10;
    GameObject* tile = ui::Panel(grid->transform(), "Level" + std::to_string(n), {0.5f, 0.5f},
                                 {-531.f + 118.f * col, 130.f - 130.f * row}, {108, 96});
    ui::Image(tile, "levelTile");
    auto* lb = tile->AddComponent<LevelButton>();
    lb->levelNum = n;
    tile->AddComponent<UiButton>()->AddListener([lb] {
      if (MenuNew::instance) MenuNew::instance->LevelButton(lb->levelNum);
    });
    ui::Text(tile->transform(), "Level" + std::to_string(n) + "Text", "", 44, {0.5f, 0.5f}, {0, 4}, {100, 70},
             ui::kNavy, true);
    lb->Lock = ui::Panel(tile->transform(), "Level" + std::to_string(n) + "Lock", {1.f, 1.f}, {-14, -14}, {50, 50});
    ui::Image(lb->Lock, "lockBadge")->raycastTarget = false;
  }
  return page;
}

GameObject* BuildWeatherPage(Transform* canvas, MenuNew* menu, freeMode*& free) {
  GameObject* page = Page(canvas, "EnvironmentSelectPage");
  Transform* p = page->transform();
  Title(p, "PICK THE WEATHER");
  BackButton(p, [menu] { menu->ModeSelect(); });
  free = page->AddComponent<freeMode>();
  GameObject* band = ui::Panel(p, "WeatherBand", {0.5f, 0.5f}, {0, 0}, {1040, 280});
  ui::Fill(band, kPanel);
  const char* icons[] = {"weatherRain", "weatherSnow", "weatherDay", "weatherEvening"};
  const char* captions[] = {"RAIN", "SNOW", "SUNNY", "EVENING"};
  for (int i = 0; i < 4; ++i) {
    GameObject* frame = nullptr;
    freeMode* f = free;
    OptionTile(band->transform(), std::string("Weather") + captions[i], icons[i], captions[i],
               {-375.f + 250.f * i, 0.f}, 210.f, [f, i] { f->selectWeather(i); }, &frame);
    free->selectedRect.push_back(frame);
  }
  ui::Button(p, "WeatherNextBtn", "NEXT", {0.5f, 0.f}, {0, 90}, {300, 96}, [menu] { menu->FreeMode(); });
  return page;
}

GameObject* BuildThemePage(Transform* canvas, MenuNew* menu, freeMode* free) {
  GameObject* page = Page(canvas, "FreeRidePage");
  Transform* p = page->transform();
  Title(p, "PICK THE ROADS");
  BackButton(p, [menu] { menu->EnviSelect(true); });
  GameObject* band = ui::Panel(p, "ThemeBand", {0.5f, 0.5f}, {0, 0}, {800, 280});
  ui::Fill(band, kPanel);
  const char* icons[] = {"themeNormal", "themeSnow", "themeCounty"};
  const char* captions[] = {"TOWN", "SNOW", "COUNTY"};
  for (int i = 0; i < 3; ++i)
    OptionTile(band->transform(), std::string("Theme") + captions[i], icons[i], captions[i], {-250.f + 250.f * i, 0.f},
               210.f, [free, i] { free->SelectTheme(i); }, nullptr);
  return page;
}

// On the settings card, between the steering tiles and the sound row: the minimap and the distance to the next bay, each on or off
// ("MiniMap", "BayDistance": 1 = off, like "Music"). The labels say the state they are in.
void HudOptions(Transform* card) {
  struct Option {
    const char* object;
    const char* key;
    const char* caption;
    float x;
  };
  // Four in a row across the card: map, distance, shadows, render scale.
  const Vector2 size{200, 54};
  const float xs[] = {-330.f, -110.f, 110.f, 330.f};
  const Option options[] = {{"MiniMapBtn", "MiniMap", "MAP", xs[0]}, {"BayDistanceBtn", "BayDistance", "DISTANCE", xs[1]}};
  for (const Option& o : options) {
    std::string key = o.key, caption = o.caption;
    auto label = [key, caption] { return caption + (PlayerPrefs::GetInt(key) == 1 ? ": OFF" : ": ON"); };
    UiButton* b = NavyButton(card, o.object, label(), {0.5f, 0.5f}, {o.x, -74}, size, [] {});
    UiText* text = b->GetComponentInChildren<UiText>(true);
    b->AddListener([key, label, text] {
      PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key) == 1 ? 0 : 1);
      if (text) text->text = label();
    });
  }
  // The sun's shadows cost the most of a frame: slow devices can leave them out.
  auto shadowLabel = [] { return std::string(GraphicsSettings::Shadows() ? "SHADOWS: ON" : "SHADOWS: OFF"); };
  UiButton* shadows = NavyButton(card, "ShadowsBtn", shadowLabel(), {0.5f, 0.5f}, {xs[2], -74}, size, [] {});
  UiText* shadowText = shadows->GetComponentInChildren<UiText>(true);
  shadows->AddListener([shadowLabel, shadowText] {
    GraphicsSettings::SetShadows(!GraphicsSettings::Shadows());
    if (shadowText) shadowText->text = shadowLabel();
  });
  // How sharp the 3D view is drawn: fewer pixels on a slow device, the interface stays sharp.
  // Each tap steps down through the choices and back to full size.
  auto scaleLabel = [] { return "PIXELS: " + std::to_string(GraphicsSettings::RenderScale()) + "%"; };
  UiButton* scale = NavyButton(card, "RenderScaleBtn", scaleLabel(), {0.5f, 0.5f}, {xs[3], -74}, size, [] {});
  UiText* scaleText = scale->GetComponentInChildren<UiText>(true);
  scale->AddListener([scaleLabel, scaleText] {
    GraphicsSettings::SetRenderScale(GraphicsSettings::NextRenderScale(GraphicsSettings::RenderScale()));
    if (scaleText) scaleText->text = scaleLabel();
  });
}

GameObject* BuildSettingsPage(Transform* canvas, MenuNew* menu) {
  GameObject* page = Page(canvas, "SettingPage");
  Transform* p = page->transform();
  Title(p, "SETTINGS");
  BackButton(p, [menu] { menu->BackToMenu(); });
  auto* settings = page->AddComponent<settingPage>();
  settings->sounOn = Texture::Art("soundOn");
  settings->soundOff = Texture::Art("soundOff");
  GameObject* card = ui::Panel(p, "SettingsCard", {0.5f, 0.5f}, {0, -30}, {900, 520});
  ui::Image(card, "panelBg");
  Transform* c = card->transform();
  ui::Text(c, "ControlsLabel", "STEERING", 34, {0.5f, 1.f}, {0, -50}, {600, 50}, ui::kYellow, true);
  const char* icons[] = {"ctrlWheel", "ctrlButtons", "ctrlTilt"};
  const char* captions[] = {"WHEEL", "ARROWS", "TILT"};
  for (int i = 0; i < 3; ++i) {
    GameObject* frame = nullptr;
    OptionTile(c, std::string("Control") + captions[i], icons[i], captions[i], {-240.f + 240.f * i, 60.f}, 180.f,
               [settings, i] { settings->controls(i); }, &frame);
    settings->selectRect.push_back(frame);
  }
  ui::Text(c, "SoundLabel", "SOUND", 34, {0.5f, 0.f}, {-260, 90}, {200, 50}, ui::kYellow, true);
  GameObject* sound = ui::Panel(c, "SoundBtn", {0.5f, 0.f}, {-110, 90}, {110, 110});
  UiImage* soundImg = ui::Image(sound, "soundOn");
  sound->AddComponent<UiButton>()->AddListener([settings, soundImg] { settings->soundBtn(soundImg); });
  NavyButton(c, "PrivacyBtn", "PRIVACY POLICY", {0.5f, 0.f}, {112, 90}, {300, 84}, [settings] { settings->Prviacy(); })
      ->GetComponentInChildren<UiText>()
      ->fontSize = 27;
  // Whether the game's events go to analytics (kept in the save folder's event log).
  UiButton* stats = NavyButton(c, "AnalyticsBtn", "", {0.5f, 0.f}, {350, 90}, {150, 84}, nullptr);
  UiText* statsLabel = ui::Text(stats->transform(), "AnalyticsBtnLabel", "", 22, {0.5f, 0.5f}, {0, 0}, {140, 70}, ui::kYellow, true);
  auto showStats = [statsLabel] { statsLabel->text = GaAnalyticsManager::Enabled() ? "STATS ON" : "STATS OFF"; };
  showStats();
  stats->AddListener([showStats] {
    GaAnalyticsManager::SetEnabled(!GaAnalyticsManager::Enabled());
    showStats();
  });
  // Below the card: the older menu interface instead of this one.
  NavyButton(p, "OlderMenuBtn", "CLASSIC MENU", {0.5f, 0.f}, {0, 58}, {340, 76}, [settings] { settings->OlderMenu(); });
  HudOptions(c);
  return page;
}

struct BusPage {
  GameObject* page = nullptr;
  busselection* bus = nullptr;
  GameObject* selected = nullptr;
  std::vector<std::pair<GameObject*, int>> videoUnlocks;
  GameObject* lockedNotice = nullptr;
};

GameObject* RatingPanel(Transform* page, int i, const BusSpec& bus) {
  GameObject* panel = ui::Panel(page, "BusCard" + std::to_string(i + 1), {0.f, 0.f}, {250, 170}, {440, 250});
  ui::Fill(panel, kPanel);
  Transform* s = panel->transform();
  // One line whatever the name's length: a long name takes a smaller size rather than wrapping
  // onto the line below.
  UiText* name = ui::Text(s, "BusName", bus.name, 32, {0.5f, 1.f}, {0, -32}, {420, 46}, ui::kYellow, true);
  name->wrap = false;
  const float nameWidth = Font::Measure(bus.name, 32, true).x;
  if (nameWidth > 400.f) name->fontSize = std::max(12, static_cast<int>(32.f * 400.f / nameWidth));
  ui::Text(s, "BusNumber", "BUS " + std::to_string(i + 1) + " OF " + std::to_string(kBuses), 20, {0.5f, 1.f},
           {0, -64}, {420, 28}, ui::kWhite);
  const std::pair<const char*, float> rows[] = {
      {"SPEED", bus.speedRating}, {"ACCELERATION", bus.accelerationRating}, {"GRIP", bus.gripRating}};
  for (int r = 0; r < 3; ++r) {
    float y = -110.f - 44.f * r;
    UiText* label = ui::Text(s, std::string("Rating") + rows[r].first, rows[r].first, 20, {0.f, 1.f}, {108, y},
                             {196, 34}, ui::kWhite, true);
    label->alignment = TextAnchor::MiddleLeft;
    GameObject* back = ui::Panel(s, std::string("Bar") + rows[r].first, {0.f, 1.f}, {320, y}, {200, 22});
    ui::Fill(back, kBarBack)->raycastTarget = false;
    float fill = std::clamp(rows[r].second, 0.04f, 1.f) * 200.f;
    GameObject* bar = ui::Panel(back->transform(), std::string("Fill") + rows[r].first, {0.f, 0.5f},
                                {fill * 0.5f, 0}, {fill, 22});
    ui::Fill(bar, ui::kYellow)->raycastTarget = false;
  }
  return panel;
}

// The level the bus page's DRIVE starts: in career the furthest one the player has reached, in
// free ride the last chosen (free ride ignores it, but the grid's rule still holds).
int DriveLevel() {
  int unlocked = std::clamp(PlayerPrefs::GetInt("Unlock_Levels"), 1, kLevels);
  if (PlayerPrefs::GetInt("FreeRide") != 0) return std::clamp(PlayerPrefs::GetInt("SelectLevel"), 1, unlocked);
  return unlocked;
}

BusPage BuildBusPage(Transform* canvas, MenuNew* menu, const World& world) {
  BusPage out;
  GameObject* page = Page(canvas, "BusSelectionPage");
  out.page = page;
  Transform* p = page->transform();
  Title(p, "CHOOSE YOUR BUS");
  BackButton(p, [menu] { menu->BackFromBus(); });
  auto* bs = page->AddComponent<busselection>();
  out.bus = bs;
  bs->totalCash = CoinBalance(p, "totalCash");
  const auto& catalogue = BusCatalogue();
  for (int i = 0; i < kBuses; ++i) {
    BusSpec bus = i < static_cast<int>(catalogue.size()) ? catalogue[static_cast<size_t>(i)] : BusSpec{};
    if (i >= static_cast<int>(catalogue.size())) bus.name = "Bus " + std::to_string(i + 1);
    bs->bus_Actual_Costs.push_back(bus.price);
    bs->Buses.push_back(world.buses[static_cast<size_t>(i)]);
    GameObject* panel = RatingPanel(p, i, bus);
    panel->SetActive(false);
    bs->Specs.push_back(panel);
  }

  ui::Button(p, "PrevBtn", "", {0.f, 0.5f}, {100, 60}, {120, 120}, [bs] { bs->PrevBtn(); }, "arrowButtonLeft");
  ui::Button(p, "NextBtn", "", {1.f, 0.5f}, {-100, 60}, {120, 120}, [bs] { bs->NextBtn(); }, "arrowButton");

  // Up to the right of the turntable, where no bus reaches.
  bs->LockImage = ui::Panel(p, "LockImage", {0.5f, 0.5f}, {380, 190}, {96, 96});
  ui::Image(bs->LockImage, "lockBadge")->raycastTarget = false;

  UiButton* buy = ui::Button(p, "BuyBtn", "", {0.5f, 0.f}, {20, 80}, {380, 100}, [bs] { bs->BuyButton(); });
  bs->BuyBtn = buy->gameObject();
  ui::Text(buy->transform(), "BuyLabel", "BUY", 40, {0.f, 0.5f}, {70, 0}, {120, 60}, ui::kNavy, true);
  ui::Image(ui::Panel(buy->transform(), "BuyCoin", {0.f, 0.5f}, {158, 0}, {46, 46}), "coinIcon")->raycastTarget = false;
  bs->Buscost = ui::Text(buy->transform(), "Buscost", "", 36, {1.f, 0.5f}, {-95, 0}, {170, 60}, ui::kNavy, true);

  NavyButton(p, "SelectBtn", "SELECT", {1.f, 0.f}, {-150, 210}, {240, 90}, [bs] { bs->SelectBus(); });
  // DRIVE drives the bus on show; a locked one says so instead of starting the last chosen bus.
  ui::Button(p, "DriveBtn", "DRIVE", {1.f, 0.f}, {-150, 80}, {240, 110}, [bs, menu] {
    auto* show = GameObject::FindObjectOfType<BusShowcase>();
    if (show && !show->BrowsedBusOwned()) return;
    bs->SelectBus();
    menu->LevelButton(DriveLevel());
  });
  out.lockedNotice = ui::Panel(p, "LockedNotice", {0.5f, 0.5f}, {0, -40}, {620, 120});
  ui::Fill(out.lockedNotice, ui::kNavy)->raycastTarget = false;
  ui::Text(out.lockedNotice->transform(), "LockedTitle", "THIS BUS IS LOCKED", 34, {0.5f, 1.f}, {0, -32},
           {600, 44}, ui::kYellow, true);
  ui::Text(out.lockedNotice->transform(), "LockedHint", "Buy it, or choose a bus you own", 24, {0.5f, 0.f},
           {0, 32}, {600, 36}, ui::kWhite);
  out.lockedNotice->SetActive(false);
  out.selected = ui::Panel(p, "SelectedBadge", {1.f, 0.f}, {-150, 282}, {240, 44});
  ui::Fill(out.selected, ui::kYellow)->raycastTarget = false;
  ui::Text(out.selected->transform(), "SelectedText", "SELECTED", 28, {0.5f, 0.5f}, {0, 0}, {220, 40}, ui::kNavy, true);

  // Three of the cheaper buses can also be had for rewarded videos, counted within one visit.
  const int byVideo[][2] = {{1, 2}, {2, 3}, {3, 4}};  // bus index, videos needed
  for (auto [index, views] : byVideo) {
    ScreenPicture* pic = ui::Picture("WatchToUnlock" + std::to_string(index + 1), "videoUnlockBadge",
                                     {0.5f - 110.f / 1280.f, 150.f / 800.f, 1.f}, p);
    GameObject* label = GameObject::Create("WatchText" + std::to_string(index + 1), pic->transform());
    label->transform()->set_localPosition({0.f, 0.f, 2.f});
    auto* text = label->AddComponent<ScreenText>();
    text->bold = true;
    text->color = ui::kWhite;
    // The counter lives in the badge's text window, beside its play sign.
    text->box = pic;
    text->boxArea = {82, 14, 128, 68};
    text->anchor = TextAnchor::MiddleCenter;
    text->alignment = TextAlignment::Center;
    auto* unlock = pic->gameObject()->AddComponent<WatchToUnlockWeapon>();
    unlock->TotalViews = views;
    unlock->GunNum = index + 1;
    unlock->WatchText = text;
    pic->gameObject()->SetActive(false);
    out.videoUnlocks.push_back({pic->gameObject(), index});
  }
  return out;
}

GameObject* BuildExitPage(Transform* canvas, MenuNew* menu, ExitPopUp*& popup) {
  GameObject* page = ui::FullPanel(canvas, "Exitpage");
  ui::Fill(page, ui::kDim);
  popup = page->AddComponent<ExitPopUp>();
  popup->ExitInNoNet = page;
  GameObject* card = ui::Panel(page->transform(), "ExitCard", {0.5f, 0.5f}, {0, 0}, {720, 420});
  ui::Image(card, "panelBg");
  popup->PopUp = card;
  ui::Text(card->transform(), "ExitTitle", "LEAVING SO SOON?", 46, {0.5f, 1.f}, {0, -50}, {660, 70}, ui::kYellow, true);
  ui::Text(card->transform(), "ExitText", "The children will be waiting at the stop tomorrow.", 30, {0.5f, 0.5f},
           {0, 20}, {600, 100});
  ExitPopUp* pop = popup;
  popup->YesBtn =
      NavyButton(card->transform(), "YesBtn", "YES", {0.5f, 0.f}, {-150, 80}, {240, 90}, [pop] { pop->YesClick(); })
          ->gameObject();
  popup->NoBtn =
      ui::Button(card->transform(), "NoBtn", "NO", {0.5f, 0.f}, {150, 80}, {240, 90}, [pop] { pop->NoClick(); })
          ->gameObject();
  (void)menu;
  return page;
}

GameObject* BuildCover(Transform* canvas) {
  GameObject* cover = ui::FullPanel(canvas, "LoadingPageNew");
  ui::Fill(cover, ui::kNavy);
  ui::Image(ui::Panel(cover->transform(), "CoverLogo", {0.5f, 0.5f}, {0, 80}, {560, 220}), "menuLogo");
  ui::Text(cover->transform(), "CoverText", "Loading...", 48, {0.5f, 0.5f}, {0, -90}, {600, 70}, ui::kYellow, true);
  cover->SetActive(false);
  return cover;
}

// Back goes where the page came from; on the main page it asks before leaving.
void OnBack(MenuNew* m, ExitPopUp* exit) {
  auto on = [](GameObject* g) { return g && g->activeInHierarchy(); };
  // An open web view (more games, exit) takes the back key first; on the main page back opens
  // the exit view, and a second back closes it.
  WebViewController* web = WebViewController::instance;
  if (web && (web->showWebView || web->showExitView)) return web->BackPressedAction();
  if (on(m->Exitpage)) return exit->NoClick();
  if (on(m->LoadingPageNew)) return;  // a page is still changing
  if (on(m->MenuPage)) return web ? web->BackPressedAction() : m->ShowExit(true);
  if (on(m->BusSelectionPage)) return m->BackFromBus();
  if (on(m->FreeRidePage)) return m->EnviSelect(true);
  if (on(m->CareerModePage) || on(m->EnvironmentSelectPage)) return m->ModeSelect();
  m->BackToMenu();  // mode select, settings
}

}  // namespace

MenuWorld BuildMenuWorld() { return BuildWorld(); }

void BuildMenuScene(Scene& scene, const std::shared_ptr<void>& preloaded) {
  // The player may have chosen the older interface in the settings.
  if (OlderInterfaceChosen()) return BuildOlderMenuScene(scene, preloaded);
  // The menu component wakes first: it creates "Unlock_Levels" before any grid button reads it,
  // and hides every page but the one it opens on.
  auto* menu = GameObject::Create("MenuNew")->AddComponent<MenuNew>();

  World world = BuildWorld();

  GameObject* canvas = ui::Canvas("MenuCanvas");
  // The settings card and the level grid take the design's whole height: keep every page whole.
  canvas->GetComponent<engine::Canvas>()->fitWhole = true;
  Transform* c = canvas->transform();
  ExitPopUp* exitPopUp = nullptr;
  menu->MenuPage = BuildMainPage(c, menu, exitPopUp);
  menu->ModeSelectPage = BuildModePage(c, menu);
  menu->CareerModePage = BuildCareerPage(c, menu);
  freeMode* free = nullptr;
  menu->EnvironmentSelectPage = BuildWeatherPage(c, menu, free);
  menu->FreeRidePage = BuildThemePage(c, menu, free);
  menu->SettingPage = BuildSettingsPage(c, menu);
  BusPage busPage = BuildBusPage(c, menu, world);
  menu->BusSelectionPage = busPage.page;

  GameObject* top = ui::Canvas("MenuOverlay", 10);
  top->GetComponent<engine::Canvas>()->fitWhole = true;
  menu->Exitpage = BuildExitPage(top->transform(), menu, exitPopUp);
  menu->LoadingPageNew = BuildCover(top->transform());

  auto* show = GameObject::Create("BusShowcase")->AddComponent<BusShowcase>();
  show->turntable = world.turntable;
  show->buses = world.buses;
  show->busPage = busPage.page;
  show->page = busPage.bus;
  show->selectedBadge = busPage.selected;
  show->videoUnlocks = busPage.videoUnlocks;
  show->lockedNotice = busPage.lockedNotice;

  GameObject::Create("BackKey")->AddComponent<BackKey>()->onBack = [menu, exitPopUp] { OnBack(menu, exitPopUp); };
  GameObject::Create("MenuSounds")->AddComponent<InterfaceSounds>()->music = "music_menu";
}

}  // namespace game
