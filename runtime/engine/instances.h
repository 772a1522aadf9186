// The flat byte layout of user-type instances: every member's storage in member order,
// nested instances in element order, no padding and no length fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "variable.h"

namespace quarn {

std::size_t InstanceSize(const Variable* head);
std::uint8_t* PackInstance(std::uint8_t* position, const Variable* head);
const std::uint8_t* UnpackInstance(const std::uint8_t* position, Variable* head);
bool WriteInstance(std::FILE* stream, const Variable* head);
// Stops at the first member that cannot be read completely; false then.
bool ReadInstance(std::FILE* stream, Variable* head);

}  // namespace quarn
