#pragma once
#include "FrameTestSupport.h"
#include "app/Form1.h"
#include "common/ScriptedDialogs.h"
#include "platform/FakeSystem.h"
#include "playback/AudioEngine.h"
#include "songinfo/TagLibrary.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The whole program on a fixture system: its settings, scripted dialogs, the sysfs and mount
// table, a folder for the songs on the computer, and the main window start-up makes.
class WholeProgram : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        AudioEngine::instance().BASS_Free();
        TagLibrary::instance().DllEnterPoint(0);
    }
    SettingsFixture settings;
    ScriptedDialogs dialogs;
    FakeSystem sys;
    QTemporaryDir songs;
    std::unique_ptr<Form1> window;
};
