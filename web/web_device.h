// The device of a browser session: the page is the screen and the keyboard, over one channel of
// packets (a SOCK_SEQPACKET socket, one message a packet, web/wire.h). Frames carry only what
// changed against the page's copy; keys are kept by the same bound and bell rule as a terminal's;
// waits wait on the channel and on the ending signals, never busily.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "shell/device.h"
#include "terminal/key_queue.h"
#include "web/wire.h"

namespace weather {

// Thrown at a wait once the channel is closed or broken: the page is gone.
struct ChannelGone {};
// Thrown at a key wait once no key came for the idle time; the page has been told.
struct SessionIdle {};

// Thrown when a message is too large to go as one packet: a fault of the session, which the page
// can still be told of. None that the suite makes comes near: the graphics memory a frame may
// carry is 16 KiB, a printed chart under 3 KB.
struct MessageTooLarge : std::length_error {
  MessageTooLarge() : std::length_error("a message too large for the session's channel") {}
};

// The send buffer a session asks of its channel: the kernel doubles it and takes a packet of up
// to that, less a little, so every message up to 256 KiB less 32 bytes goes as one packet
// whatever the system's default (a system whose wmem_max is under 128 KiB gives less).
constexpr int kChannelSendBuffer = 128 * 1024;

// Sends one message as one packet; throws ChannelGone when the page is gone, MessageTooLarge
// when the channel cannot carry it.
void sendMessage(int channel, std::string_view message);

struct WebSettings {
  long pauseStepMicroseconds = 1000;
  // No key for this long ends the session at its next key wait; zero: never.
  std::chrono::milliseconds idle{0};
};

class WebDevice : public Device {
 public:
  // Sets the channel's send buffer (kChannelSendBuffer) and sends the hello. `channel` stays the
  // caller's and outlives the device.
  WebDevice(int channel, WebSettings settings);

  Key pollKey() override;
  Key waitKey(const Screen& screen) override;
  void pause(const Screen& screen, long steps) override;
  void present(const Screen& screen) override;
  void beep() override { keys_.refuse(); }

  // Tells the page why the session ends (an idle end with the idle time in minutes); a page
  // already gone is not told.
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
