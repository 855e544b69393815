// The device of a browser session: the page is the screen and the keyboard, over one channel of
// packets (a SOCK_SEQPACKET socket, one message a packet, web/wire.h). Frames carry only what
// changed against the page's copy; keys are kept by the same bound and bell rule as a terminal's;
// waits wait on the channel and on the ending signals, never busily.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "shell/device.h"
#include "terminal/key_queue.h"
#include "web/wire.h"

namespace weather {

// Thrown at a wait once the channel is closed or broken: the page is gone.
struct ChannelGone {};
// Thrown at a key wait once no key came for the idle time; the page has been told.
struct SessionIdle {};

// Sends one message as one packet; throws ChannelGone when the page is gone.
void sendMessage(int channel, std::string_view message);

struct WebSettings {
  long pauseStepMicroseconds = 1000;
  // No key for this long ends the session at its next key wait; zero: never.
  std::chrono::milliseconds idle{0};
};

class WebDevice : public Device {
 public:
  // Sends the hello at once. `channel` stays the caller's and outlives the device.
  WebDevice(int channel, WebSettings settings);

  Key pollKey() override;
  Key waitKey(const Screen& screen) override;
  void pause(const Screen& screen, long steps) override;
  void present(const Screen& screen) override;
  void beep() override { keys_.refuse(); }

  // Tells the page why the session ends; a page already gone is not told.
  void end(wire::EndReason reason);
  // Messages from the page that were refused as malformed.
  std::size_t refusedMessages() const { return refused_; }

 private:
  // Waits up to `timeoutUs` (-1: without end) for messages or an ending signal and takes what
  // came; throws SuiteEnding or ChannelGone.
  void waitForInput(std::int64_t timeoutUs);
  void readMessage();

  int channel_;
  WebSettings settings_;
  KeyQueue keys_;
  wire::PageScreen shown_;
  // The screen's counts at the last frame.
  std::uint64_t scrollCount_ = 0;
  std::uint64_t resetCount_ = 0;
  std::int64_t lastKeyUs_;
  std::size_t refused_ = 0;
};

}  // namespace weather
