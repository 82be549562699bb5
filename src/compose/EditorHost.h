#pragma once
// What the photo editor needs of the windows that open it. The editor owns this
// interface; the format window and the gadget designer implement it, so
// the editor sees no window above it.
#include <QtGlobal>

namespace zk {
class ThumbList;
}

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The list whose current item (its selected index) is the photo to edit.
    virtual zk::ThumbList* editorList() = 0;
    // Its items carry a TOpis (the order's list does; the designer's does not).
    virtual bool editorItemsHaveOpis() const { return true; }

    // The crop shape (height / width) and the format mode of the crop frame.
    virtual float editorCropAspect() const = 0;
    virtual void setEditorCropAspect(float aspect) = 0;
    virtual bool editorForcedFormat() const = 0;

    // The order's service kind (4: photo book), which chooses the help page.
    virtual int editorServiceKind() const = 0;

    // The current item now points at the saved copy `path`.
    virtual void editorSaved(int index) { Q_UNUSED(index); }
};

// The edition switches the editor reads, fixed when the program starts.
struct EditorEdition {
    int PriceVariant = 0; // 0: every tool, sepia included
    bool LabBrand = true; // the first lab's help pages
};
