#pragma once
// The Windows font faces the system names ("ＭＳ Ｐゴシック" ...) stay names in its files; on
// screen they are substituted with the installed Japanese fonts.
namespace vela {

// Adds the substitutes of the Windows Japanese faces to Qt's font substitution table.
// Additive and idempotent: substitutes already known to Qt are kept.
void InstallFontSubstitutes();

}  // namespace vela
