// The options as the few words that differ from the defaults, so a table case states only what
// it sets and a case that sets one field too many shows which.
#pragma once

#include <string>

#include "app/options.h"

namespace zepa::test {

inline std::string OptionChanges(const Options& o) {
  const Options d;
  std::string out;
  const auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
  if (o.help != d.help) add("help=" + std::to_string(o.help));
  if (o.version != d.version) add("version=" + std::to_string(o.version));
  if (o.recordFile != d.recordFile) add("record=" + o.recordFile);
  if (o.replayFile != d.replayFile) add("replay=" + o.replayFile);
  if (o.music != d.music) add("music=" + std::to_string(o.music));
  if (o.sound != d.sound) add("sound=" + std::to_string(o.sound));
  if (o.window != d.window) add("window=" + std::to_string(o.window));
  if (o.integerScale != d.integerScale) add("integerScale=" + std::to_string(o.integerScale));
  if (o.host != d.host) add("host=" + std::to_string(o.host));
  if (o.port != d.port) add("port=" + std::to_string(o.port));
  if (o.joinHost != d.joinHost) add("join=" + o.joinHost);
  if (o.delay != d.delay) add("delay=" + std::to_string(o.delay));
  return out;
}

}  // namespace zepa::test
