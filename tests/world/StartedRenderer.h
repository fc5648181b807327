#pragma once

// A renderer started on the recording device at capability level 6, as a
// client program has one; device misuses fail the test.

#include "RecordingDevice.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct StartedRenderer {
    void Start() {
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->CreateDevice(1, 0, 0, 0, 0));
        device = factory.Latest();
        ASSERT_NE(device, nullptr);
        device->capabilityLevel = 6;
        ASSERT_TRUE(renderer->Init(0, 640, 480, 0));
    }

    RecordingDeviceFactory factory{6};
    std::unique_ptr<Renderer> renderer;
    RecordingDevice* device = nullptr;
};
