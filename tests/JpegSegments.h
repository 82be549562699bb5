#pragma once
// Reads a JPEG's head as other readers do: the order of its segments, and its
// EXIF orientation as libexif reads it.
#include <QByteArray>

#include <gtest/gtest.h>

namespace zk::test {

// Whether a JPEG made by the client carries `orientation` (0: none) where
// every reader finds it: SOI, the JFIF segment, then the EXIF segment (none
// without an orientation), read back alike by libexif and by the client's
// own reader.
::testing::AssertionResult carriesOrientation(const QByteArray& jpeg, int orientation);

} // namespace zk::test
