// A failure the platform reports as a failure of the call itself. It carries a description and a
// number; whatever the game leaves uncaught ends the program with the platform's error report.
// A long description (every place a file was looked for, full paths) may come with a brief one
// for the message box, which must fit a 640 x 480 screen; the long one goes to standard error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace zepa {

class PlatformError : public std::runtime_error {
 public:
  PlatformError(const std::string& description, int32_t number, std::string brief = "")
      : std::runtime_error(description), number_(number), brief_(std::move(brief)) {}
  int32_t Number() const { return number_; }
  // The text for the message box: the brief description, or the whole one when there is none.
  std::string Brief() const { return brief_.empty() ? std::string(what()) : brief_; }

 private:
  int32_t number_;
  std::string brief_;
};

// Error numbers in the style of the platform the game was first written for (HRESULT values).
inline constexpr int32_t kErrorFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kErrorFileNotFound = static_cast<int32_t>(0x80070002u);
inline constexpr int32_t kErrorInvalidData = static_cast<int32_t>(0x8007000Du);
inline constexpr int32_t kErrorOverflow = 6;  // the runtime's "Overflow" error

}  // namespace zepa
