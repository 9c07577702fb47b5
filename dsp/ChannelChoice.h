#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which channels of a source the analysis looks at: the mix (the mean of all channels, the
// default), one channel (numbered from 1), mid ((L+R)/2) or side ((L-R)/2) of the first two, or
// all of them, each analysed on its own.
//
// As text (the command line's --channel, the ANALYSIS/CHANNEL setting): "mix", "1".."8", "mid",
// "side", "all". Plain value; any thread.
struct ChannelChoice {
    static constexpr int kMaxChannel = 8;

    enum class Kind : uint8_t { Mix, Single, Mid, Side, All };
    Kind _kind = Kind::Mix;
    int _nChannel = 1; // for Single: 1..kMaxChannel

    // The choice text names; nullopt for anything else (the caller says why: "mix, 1 to 8, mid,
    // side or all").
    static std::optional<ChannelChoice> Parse(std::string_view text);
    // The text Parse takes back.
    std::string Text() const;
    // A single channel held to 1..kMaxChannel.
    ChannelChoice Clamped() const;
    // What a source of nChannels channels can give: a single channel it does not have, and mid
    // or side of one channel, fall back to the mix; all of one channel is that channel's mix.
    ChannelChoice For(int nChannels) const;

    bool operator==(const ChannelChoice&) const = default;
};
