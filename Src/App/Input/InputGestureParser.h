#pragma once
// Turns gestures into a type name and a data text for the bindings file, and back.
#include <memory>
#include <string>
#include <string_view>

namespace App
{
class InputGesture;

class InputGestureParser
{
public:
    virtual ~InputGestureParser() = default;
    virtual bool CanWrite(const InputGesture* gesture) const = 0;
    virtual bool CanRead(std::string_view type) const = 0;
    // Null when the text does not make a gesture of this parser.
    virtual std::shared_ptr<InputGesture> Read(std::string_view type, std::string_view data) const = 0;
    virtual bool Write(const InputGesture* gesture, std::string& type, std::string& data) const = 0;
};
} // namespace App
