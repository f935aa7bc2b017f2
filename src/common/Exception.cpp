#include "common/Exception.h"

#include "common/Text.h"

Exception::Exception(std::u16string message) : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}
