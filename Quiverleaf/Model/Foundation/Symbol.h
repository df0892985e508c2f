// The symbols the interface draws, by meaning; the views map each to an icon of the desktop's theme.
#pragma once

namespace quiverleaf {

enum class Symbol {
    photo,
    photoFailed,
    globe,
    link,
    message,
    magnifyingGlass,
    verticalEllipsis,
    download,
    markup,
    checkmark,
    checkmarkCircle,
    copy,
    openExternally,
    attention,
    information,
    intentional,
    warningTriangle,
};

}  // namespace quiverleaf
