// TImage: a control that shows a picture and, with AutoSize, takes the picture's size.
#include "classlib/ExtCtrls.h"

namespace classlib {

TImage::TImage(TComponent* owner) : TControl(owner) {
  picture_.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImage::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  if (autoSize_) PictureChanged();
}

void TImage::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Changed();
}

void TImage::SetStretch(bool stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  Changed();
}

void TImage::PictureChanged() {
  // An empty picture has no size to take: the image keeps its own.
  if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0) {
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  }
  Changed();
}

}  // namespace classlib
