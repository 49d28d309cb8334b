#pragma once
// Who made the program: shown in the About box and in the caption line while no database is
// connected.

namespace product {
inline constexpr const char* kName = "VEXA SQL Reports";
inline constexpr const char* kAuthor = "VEXA SQL Reports developers";
inline constexpr const char* kDistributor = "VEXA";
inline constexpr const char* kYear = "2026";
inline constexpr const char* kSite = "https://vexa.example.org/";
// The caption line without a connection: product, year of publication and maker.
inline constexpr const char* kCaptionLine = "VEXA SQL Reports 2026 - VEXA SQL Reports developers";
}  // namespace product
