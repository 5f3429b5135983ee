// The device panel over the controller on its stub engine and the page's devices on a scripted MIDI system:
// what each field offers and shows, when it is enabled, where a choice goes, and screenshots with devices and
// with none, written to the build tree for people to look at.
#include "device_panel.h"

#include "design_theme.h"
#include "ds_button.h"
#include "ds_form_fields.h"
#include "fake_midi_system.h"
#include "manual_clock.h"
#include "midi_output.h"
#include "page_devices.h"
#include "run_until.h"
#include "stub_controller.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::FakeMidi;
using test_support::follow;
using test_support::runUntil;
using Texts = std::vector<std::string>;

// Where the settings dialog shows the panel.
class DialogPage : public QWidget {
protected:
    // Fills the whole widget itself, so that the screenshots show the panel on the dialog's
    // colour; shoot() checks one pixel of it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(ds::kDialogBackground)); }
};

// Builds the panel over a scripted MIDI system and a controller that stays unready until a test
// calls start(). Reports from the page's devices are collected in `messages`, so a test can check
// both their text and that no others came.
class DevicePanelTest : public test_support::StubController {
protected:
    void SetUp() override {
        StubController::SetUp();
        // The tests rely on these lists: refreshMidi waits for two outputs, and choices are made
        // by index. The long name shows in the screenshot how the field copes with it.
        fake->setOutputs({{"Synth A"}, {"Synth B with a name far too long for the field"}});
        fake->setInputs({{"Keys"}});
        midi = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{});
        devices = std::make_unique<PageDevices>(
            midi.get(), *engine, nullptr, std::make_shared<test_support::ManualClock>(),
            PageDevicesHooks{[this](const std::string& text, ReportKind) { messages.push_back(text); }, {}});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new DevicePanel(*devices);
        layout->addWidget(panel);
        window.resize(640, 360);
        window.show();
    }

    void TearDown() override {
        // The window is a member and outlives this method, and would keep the panel as its child
        // after the devices it was built on are gone. So the panel goes first, then the devices,
        // then the MIDI output they were given.
        delete panel;
        devices.reset();
        midi.reset();
        // A test that never reached the MIDI system made none, and then there is nothing to wait
        // for.
        if (fake->systemsMade() > 0) {
            EXPECT_TRUE(fake->waitUntilDestroyed(5s));
        }
        StubController::TearDown();
    }

    void addAudioDevices() {
        stub.addDevice(true, "speakers", "Speakers", true);
        stub.addDevice(true, "usb", "USB Interface", false, 8);
        stub.addDevice(false, "mic", "Built-in Microphone");
    }

    // The controller's posted work and the Qt events run, so that the panel has built again.
    void settle() {
        // The controller's work goes first, so that whatever it asks of Qt is handled by the
        // second call within the same settle().
        loop->drain();
        QApplication::processEvents();
    }

    void refreshMidi() {
        QTest::mouseClick(button("Refresh MIDI devices"), Qt::LeftButton);
        // Waiting for the two outputs as well as for the end of the refresh keeps an empty list
        // from passing as the result. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(runUntil([&] { return !devices->refreshing() && devices->midiOutputs().size() == 2; }));
        settle();
    }

    // Looked up afresh at each call, because the panel replaces its fields when a choice changes;
    // a pointer kept across settle() may be to a field that is gone.
    DsDropDown* field(const QString& label) const {
        for (DsDropDown* found : panel->findChildren<DsDropDown*>()) {
            if (found->label() == label) {
                return found;
            }
        }
        ADD_FAILURE() << "no field " << label.toStdString();
        return nullptr;
    }

    DsIconButton* button(const QString& tooltip) const {
        for (DsIconButton* found : panel->findChildren<DsIconButton*>()) {
            if (found->options().tooltip == tooltip) {
                return found;
            }
        }
        ADD_FAILURE() << "no button " << tooltip.toStdString();
        return nullptr;
    }

    // What the field shows: its chosen item, or its hint.
    QString shownIn(const QString& label) const {
        const DsDropDown* list = field(label);
        // A negative index means that nothing is chosen. The prefix keeps a hint from passing for
        // an item with the same words.
        return list->currentIndex() >= 0 ? list->items()[list->currentIndex()]
                                         : QStringLiteral("hint: ") + list->hint();
    }

    void shoot(const QString& name) {
        const QImage image = grabImage(window);
        EXPECT_TRUE(image.save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
        // The point lies near the bottom left corner of the 640 by 360 window.
        EXPECT_TRUE(near(pixelAt(image, {4, 330}), QColor(ds::kDialogBackground)))
            << "drawn on the page's background";
    }

    std::shared_ptr<FakeMidi> fake = std::make_shared<FakeMidi>();
    std::unique_ptr<MidiOutput> midi;
    std::unique_ptr<PageDevices> devices;
    DialogPage window;
    DevicePanel* panel = nullptr;
    Texts messages;
};

TEST_F(DevicePanelTest, BeforeTheControllerIsReadyOnlyTheMidiSideCanBeUsed) {
    settle();
    EXPECT_FALSE(field("Audio input")->isEnabled());
    EXPECT_FALSE(field("Audio output")->isEnabled());
    EXPECT_FALSE(button("Refresh audio devices")->isButtonEnabled());
    // The default entry is offered even with no device known, so the audio fields show a choice
    // where the MIDI ones show a hint.
    EXPECT_EQ(field("Audio input")->items(), QStringList{"System default"});
    EXPECT_EQ(shownIn("Audio output"), "System default");
    // Lists the page never filled.
    EXPECT_EQ(shownIn("MIDI input"), "hint: No devices");
    EXPECT_EQ(shownIn("MIDI output"), "hint: No devices");
    EXPECT_TRUE(field("MIDI input")->isEnabled());
    EXPECT_TRUE(field("MIDI output")->isEnabled());
    EXPECT_TRUE(button("Refresh MIDI devices")->isButtonEnabled());
    shoot("device_panel_no_devices");
}

TEST_F(DevicePanelTest, OffersTheDevicesOfTheControllerAndThePortsOfTheLastRefresh) {
    addAudioDevices();
    start();
    settle();
    EXPECT_TRUE(field("Audio input")->isEnabled());
    EXPECT_TRUE(button("Refresh audio devices")->isButtonEnabled());
    EXPECT_EQ(field("Audio input")->items(), (QStringList{"System default", "Built-in Microphone"}));
    EXPECT_EQ(field("Audio output")->items(), (QStringList{"System default", "Speakers", "USB Interface"}));
    EXPECT_EQ(shownIn("Audio input"), "System default");

    refreshMidi();
    EXPECT_EQ(field("MIDI output")->items(),
              (QStringList{"Synth A", "Synth B with a name far too long for the field"}));
    EXPECT_EQ(field("MIDI input")->items(), QStringList{"Keys"});
    EXPECT_EQ(shownIn("MIDI output"), "hint: Choose a device");
    EXPECT_EQ(shownIn("MIDI input"), "hint: Choose a device");

    // The MIDI lists have no default entry, so index 1 is the second port, while in the audio
    // lists index 1 is the first device.
    field("MIDI output")->choose(1);
    // The output connects in the background, so its result has to be waited for; the input chosen
    // below needs only settle().
    ASSERT_TRUE(runUntil([&] { return !devices->connecting(); }));
    settle();
    EXPECT_EQ(shownIn("MIDI output"), "Synth B with a name far too long for the field");
    field("MIDI input")->choose(0);
    settle();
    EXPECT_EQ(devices->midiInputId(), "0");
    EXPECT_EQ(shownIn("MIDI input"), "Keys");
    // The whole list is compared: neither the refresh nor the choice of an input added a report.
    EXPECT_EQ(messages, Texts{"MIDI output connected"});
    shoot("device_panel_devices");
}

TEST_F(DevicePanelTest, AudioChoicesReachTheControllerAndShowAsTheCurrentOnes) {
    addAudioDevices();
    start();
    settle();
    // Index 0 is "System default", so 2 is the second output added, the USB interface.
    field("Audio output")->choose(2);
    settle();
    EXPECT_EQ(engine->outputId(), "usb");
    EXPECT_EQ(messages, Texts{"Audio output applied to backing tracks, metronome and cues."});
    EXPECT_EQ(shownIn("Audio output"), "USB Interface");
    field("Audio input")->choose(1);
    settle();
    EXPECT_EQ(engine->inputId(), "mic");
    EXPECT_EQ(shownIn("Audio input"), "Built-in Microphone");
    EXPECT_TRUE(stub.callsOf({"vn_record_start", "vn_monitor_start"}).empty()) << "an input is only noted";
}

TEST_F(DevicePanelTest, TheMidiOutputAndItsRefreshWaitWhileAnOutputConnects) {
    refreshMidi();
    // Holds the opening of the port, so that the panel can be looked at in the middle of
    // connecting.
    fake->hold("midiOutOpen");
    field("MIDI output")->choose(0);
    // Only once the open call is being held is the connecting state sure to last through the
    // checks below.
    ASSERT_TRUE(runUntil([&] { return fake->waiting(); }));
    QApplication::processEvents();
    EXPECT_FALSE(field("MIDI output")->isEnabled());
    EXPECT_FALSE(button("Refresh MIDI devices")->isButtonEnabled());
    // The input does not depend on the output being opened, so it stays usable.
    EXPECT_TRUE(field("MIDI input")->isEnabled());
    fake->release();
    ASSERT_TRUE(runUntil([&] { return !devices->connecting(); }));
    settle();
    EXPECT_TRUE(field("MIDI output")->isEnabled());
    EXPECT_TRUE(button("Refresh MIDI devices")->isButtonEnabled());
}

TEST_F(DevicePanelTest, ANotificationThatChangesNothingKeepsTheFields) {
    addAudioDevices();
    start();
    settle();
    DsDropDown* before = field("Audio output");
    emit engine->changed();
    settle();
    // The same object must still be there, not merely an equal one: a field built again would lose
    // its state, such as an open list.
    EXPECT_EQ(field("Audio output"), before);
    field("Audio output")->choose(1);
    settle();
    // `before` is only compared here and not used, since its field may have been deleted.
    EXPECT_NE(field("Audio output"), before) << "made afresh for the new choice";
}

} // namespace
} // namespace vensara
