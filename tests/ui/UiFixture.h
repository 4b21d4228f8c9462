#pragma once
// A headless frame loop with input and the interface system, on a screen size of the test's choice.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/UiSystem.h"

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::Log::Clear();
    engine::Log::SetEcho(false);
    engine::UiDrawList::Current().Clear();
    SetScreen(1280, 800);
    engine::Engine::AddSystem(&engine::Input::System());
    engine::UiSystem::Install();
  }
  void TearDown() override {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::UiDrawList::Current().Clear();
    SetScreen(1280, 800);
  }
  static void SetScreen(int w, int h) {
    engine::Screen::width = w;
    engine::Screen::height = h;
  }
  static void Frame() { engine::Engine::Frame(1.f / 60.f); }
  // Pointer down in one frame, up in the next (bottom-left pixels).
  static void Down(engine::Vector2 p) {
    engine::Input::FeedPointer(true, p);
    Frame();
  }
  static void Up(engine::Vector2 p) {
    engine::Input::FeedPointer(false, p);
    Frame();
  }
  static void Tap(engine::Vector2 p) {
    Down(p);
    Up(p);
  }
};

inline void ExpectRectNear(const engine::Rect& got, const engine::Rect& want, float tol = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.width, want.width, tol);
  EXPECT_NEAR(got.height, want.height, tol);
}
