#pragma once
// Copies of a photo in the format window, and the album order by drag.
#include <QList>
#include <QString>

#include <vector>

inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 999;

// The copies a text in the copies field stands for, moved by step (+1, -1 or
// 0): text that is no integer (empty, letters) counts as 1; the result is
// kept within 1..999.
int CopiesFromText(const QString& text, int step = 0);

// "Liczba kopii: " + copies.
QString CopiesCaptionFor(int copies);
// The copies text of a copies caption: its characters from the 15th on.
QString CopiesOfCaption(const QString& copiesCaption);

// The album order after a drag of the selected photos onto dropPoint (the
// insertion point under the mouse, 0..count): the selected photos leave in
// their order and go back, still in that order, as one run at dropPoint less
// the number of selected photos that stood before it. Returns the new order
// as the former index of each position (for ThumbList::reorder). Selected
// indexes may come in any order; repeats and indexes outside the list are
// ignored; dropPoint is clamped to 0..count.
std::vector<int> AlbumDragOrder(int count, QList<int> selected, int dropPoint);
