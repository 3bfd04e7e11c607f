#pragma once
// The set-up most game tests start from: a headless engine and the
// in-process app side of the bridge installed as the native bridge.
#include "engine/testing/TestDriver.h"
#include "services/bridge/InProcessBridge.h"

#include <gtest/gtest.h>

#include <memory>

class BridgedEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        auto app = std::make_unique<services::InProcessBridge>();
        bridge = app.get();
        services::NativeBridge::setInstance(std::move(app));
    }
    // The engine goes first, so screens that leave with it still find their bridge.
    void TearDown() override {
        driver.reset();
        services::NativeBridge::destroyInstance();
    }

    std::unique_ptr<engine::TestDriver> driver;
    services::InProcessBridge* bridge = nullptr;
};
