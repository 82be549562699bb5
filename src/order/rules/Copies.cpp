/*
 * Turns field text into a copy count, builds and reads the copies caption, and computes the album
 * order after a drag.
 */
#include "order/rules/Copies.h"

#include "order/rules/Captions.h"
#include "platform/text/Numbers.h"

#include <algorithm>

int CopiesFromText(const QString& text, int step)
{
    // Working in 64 bits keeps a large parsed value plus step from overflowing before the clamp.
    // Text that is not a number gives 1, so "abc" with step +1 gives 2.
    const qint64 n = qint64(zk::StrToIntDef(text, kMinCopies)) + step;
    return int(std::clamp<qint64>(n, kMinCopies, kMaxCopies));
}

QString CopiesCaptionFor(int copies)
{
    return kCopiesPrefix + QString::number(copies);
}

QString CopiesOfCaption(const QString& copiesCaption)
{
    return copiesCaption.mid(kCopiesPrefix.size());
}

std::vector<int> AlbumDragOrder(int count, QList<int> selected, int dropPoint)
{
    count = std::max(count, 0);
    std::sort(selected.begin(), selected.end());
    // std::unique drops only adjacent repeats, so the list must be sorted first.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(), [count](int i) { return i < 0 || i >= count; }),
                   selected.end());
    dropPoint = std::clamp(dropPoint, 0, count);

    std::vector<int> order;
    order.reserve(size_t(count));
    std::vector<bool> moving(size_t(count), false);
    for (int i : selected)
        moving[size_t(i)] = true;
    for (int i = 0; i < count; ++i) {
        if (!moving[size_t(i)])
            order.push_back(i);
    }
    const auto before = std::count_if(selected.begin(), selected.end(), [dropPoint](int i) { return i < dropPoint; });
    // For example, with count 5, selected {1,3} and dropPoint 4, the rest is [0,2,4] and before is
    // 2. The run goes in at 2, giving [0,2,1,3,4].
    const auto at = order.begin() + (dropPoint - before);
    order.insert(at, selected.begin(), selected.end());
    return order;
}
