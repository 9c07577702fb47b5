/*
 * Converts a channel choice to and from its text and fits it to a source. Parse gives the kinds
 * other than Single the default channel 1, so two choices parsed from the same word compare equal.
 */
#include "dsp/ChannelChoice.h"

#include <algorithm>

std::optional<ChannelChoice> ChannelChoice::Parse(std::string_view text) {
    if (text == "mix")
        return ChannelChoice{Kind::Mix, 1};
    if (text == "mid")
        return ChannelChoice{Kind::Mid, 1};
    if (text == "side")
        return ChannelChoice{Kind::Side, 1};
    if (text == "all")
        return ChannelChoice{Kind::All, 1};
    // Exactly one digit from 1 to 8; "0", "9" and "10" are refused.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + kMaxChannel)
        return ChannelChoice{Kind::Single, text[0] - '0'};
    return std::nullopt;
}

std::string ChannelChoice::Text() const {
    switch (_kind) {
    case Kind::Mix:
        return "mix";
    case Kind::Single:
        return std::to_string(_nChannel);
    case Kind::Mid:
        return "mid";
    case Kind::Side:
        return "side";
    case Kind::All:
        return "all";
    }
    return "mix";
}

ChannelChoice ChannelChoice::Clamped() const {
    ChannelChoice c = *this;
    c._nChannel = std::clamp(c._nChannel, 1, kMaxChannel);
    return c;
}

ChannelChoice ChannelChoice::For(int nChannels) const {
    // Channel 3 of a stereo source does not fit and becomes the default choice, the mix.
    const bool fits = (_kind == Kind::Single && _nChannel <= nChannels) ||
                      ((_kind == Kind::Mid || _kind == Kind::Side) && nChannels >= 2) ||
                      (_kind == Kind::All && nChannels >= 2) || _kind == Kind::Mix;
    return fits ? *this : ChannelChoice{};
}
