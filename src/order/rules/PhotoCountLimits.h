#pragma once
// The photo-count limits of a catalogue format: the format window's next step
// lets an order go on only with as many photos as its highlighted format allows.
#include "order/rules/FormatCatalogue.h"

#include <QString>

#include <optional>

// What the next step does: go on, or stop with a plain message box.
struct PhotoCountVerdict {
    bool goOn = true;
    QString message; // the message to show when the step stops
};

// The verdict for an order of `photos` photos on `paperCode`. `highlightedFormat`
// is the caption of the highlighted format; none when no format is highlighted
// or "formaty.xml" is not on disc, and then there are no limits. The first
// catalogue entry of the order's catalogue paper with exactly that name counts,
// whatever its format mode; both its limits must be 0 or more for either to count.
PhotoCountVerdict CheckPhotoCount(const FormatCatalogue& catalogue, int paperCode,
                                  const std::optional<QString>& highlightedFormat, int photos);
