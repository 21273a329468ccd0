#pragma once
// A fixture for tests of idle detection: a fake idle-time source polled every 5 ms, and
// the hook thread removed afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/input_idle.h"

namespace orvi::test {

// Polls pred every 2 ms until it holds or the time is up; returns pred().
inline bool WaitUntil(const std::function<bool()>& pred, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

class FakeIdleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetIdlePollIntervalMs(5);
        SetIdleSourceForTests(fake);
    }
    void TearDown() override {
        RemoveHookThread();
        SetIdleSourceForTests(nullptr);
        SetIdlePollIntervalMs(500);
    }
    std::shared_ptr<FakeIdleSource> fake = std::make_shared<FakeIdleSource>();
};

}  // namespace orvi::test
