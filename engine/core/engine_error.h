// SPDX-License-Identifier: GPL-3.0-or-later
// engine_error.h -- the exception classes of the picture, surface and display layers and a message formatter.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quellrun {

// Base of every error the engine raises; the message is shown to the user as it is.
class EEngineError : public std::runtime_error {
 public:
  explicit EEngineError(const std::string& message) : std::runtime_error(message) {}
};

// Stream ran out of bytes while reading (the byte stream's own read error).
class EReadError : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

// The stored picture is malformed ("DIB is invalid").
class EInvalidGraphic : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

// The picture asks for something the picture model cannot hold (bit count, pixel format).
class EInvalidGraphicOperation : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

// A resource (pixel store) could not be made.
class EOutOfResources : public EEngineError {
 public:
  using EEngineError::EEngineError;
};

// Fills each "%s" and "%d" of a message format in turn with the given texts.
// Only these two placeholders occur in the engine's messages.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string> args);

// Message texts shared by several components.
inline constexpr std::string_view SCannotMade = "%s cannot be made";
inline constexpr std::string_view SNotMade = "%s not made";
inline constexpr std::string_view SCannotInitialized = "%s cannot be initialized";
inline constexpr std::string_view SNotLoaded = "%s not loaded";
inline constexpr std::string_view SStreamReadError = "Stream read error";

}  // namespace quellrun
