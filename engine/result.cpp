#include "engine/result.h"

#include <cstring>

Result& Result::operator=(const Result& other) {
    if (this != &other) std::memcpy(static_cast<void*>(this), &other, sizeof(Result));
    return *this;
}

Result& Result::operator=(Result&& other) {
    // Nothing to steal: a plain copy, the source keeps its values.
    if (this != &other) {
        type = other.type;
        status = other.status;
        value1 = other.value1;
        value2 = other.value2;
        std::memcpy(message, other.message, sizeof message);
    }
    return *this;
}
