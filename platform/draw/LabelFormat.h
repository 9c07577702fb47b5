#pragma once

// How a label sits in its box: always centred horizontally; the paragraph rests on the near (top)
// or the far (bottom) edge of the box.
struct LabelFormat {
    enum class Paragraph { Near, Far };
    Paragraph paragraph = Paragraph::Far;
    bool operator==(const LabelFormat&) const = default;
};
