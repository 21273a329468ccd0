#pragma once
// Texts for the failure codes the page bridge reports, from our own table.

#include <cstdint>
#include <string>

namespace orvi {

// Codes of a failed script call, numbered as the other platform's automation numbers them.
inline constexpr std::uint32_t DISP_E_UNKNOWNNAME = 0x80020006u;  // the page has no such function
inline constexpr std::uint32_t DISP_E_EXCEPTION = 0x80020009u;    // the function threw
inline constexpr std::uint32_t E_NOINTERFACE_CODE = 0x80004002u;
inline constexpr std::uint32_t E_FAIL_CODE = 0x80004005u;

// The text for a system error or automation code; "FormatMessage Netive Error" for a
// code the table does not know.
std::string GetSystemErrorText(std::uint32_t code);

}  // namespace orvi
