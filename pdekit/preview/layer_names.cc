// The layer pictures of the sheet preview: which file each of the ten layers
// shows for the current settings.
#include <initializer_list>

#include "preview_internal.h"

namespace preview {

namespace {

// Compares n with each listed value in turn; an empty list gives false.
bool IsOneOf(SInt32 n, std::initializer_list<SInt32> values) {
  for (SInt32 v : values)
    if (n == v) return true;
  return false;
}

// Orientations 1 and 3 count as portrait, 2 and 4 as landscape. Any other value, 0 included, fits
// neither test, so both direction functions return false for it and the sheet is "V".
bool Portrait(SInt32 o) { return o == 1 || o == 3; }
bool Landscape(SInt32 o) { return o == 2 || o == 4; }

// The n-up piece of the print and border layers without the combination.
const char *NupPiece(SInt32 n) {
  // Counts that are not listed, such as 0 or 8, get the picture of a single page, so callers can
  // add the result without a null check.
  switch (n) {
    case 2: return "2up";
    case 4: return "4up";
    case 6: return "6up";
    case 9: return "9up";
    case 16: return "16up";
    default: return "1up";
  }
}

// Types without a picture, such as 0 or 1, give null. Callers must test for that before adding the
// piece to a name.
const char *PosterPiece(SInt32 type) {
  switch (type) {
    case 2: return "2x2";
    case 3: return "3x3";
    case 4: return "4x4";
    default: return nullptr;
  }
}

// Null for a side outside 0 to 3; the builders then drop their layer.
const char *SidePiece(SInt32 side) {
  switch (side) {
    case 0: return "L";
    case 1: return "R";
    case 2: return "T";
    case 3: return "B";
    default: return nullptr;
  }
}

// Ends a builder in one statement. Builders collect their pieces in a Name and touch path only
// once nothing can fail any more, so a builder that returns false leaves path as it was.
bool Finish(CFMutableStringRef path, const Name &name) {
  Append(path, name.str());
  return true;
}

}  // namespace

// Gives the opposite answers to IsRotateForDirNup for the listed counts: portrait with 2 pages is
// false here and true there. If the n-up value is not valid, portrait still counts as horizontal
// and landscape does not.
bool HorizontalWithCombination(const PaperView *v) {
  const SInt32 o = v->orientation, n = v->pagesPerSheet;
  if (Portrait(o)) return !v->nupValid || IsOneOf(n, {1, 4, 9, 16});
  if (Landscape(o)) return v->nupValid && IsOneOf(n, {2, 6});
  return false;
}

// The result is "H" or "V", never null; DrawLayerBase relies on that when it looks at the first
// letter.
const char *SheetDirection(const PaperView *v) {
  bool horizontal = v->combination ? HorizontalWithCombination(v)
                                   : IsRotateForDirNup(v->orientation, UInt32(v->pagesPerSheet));
  return horizontal ? "H" : "V";
}

}  // namespace preview

using preview::Name;
using preview::SheetDirection;

extern "C" {

// ReloadLayers uses one index for this table and for the record's URLs and images, and the draw
// handler paints in that same order, so moving a row changes what covers what. Each folder ends in
// a slash because the file name is appended straight after it.
const PaperViewLayerDef layerDef[kPaperViewLayerCount] = {
    {DrawLayerBack, "Background/"},
    {DrawLayerBase, "Base/"},
    {DrawLayerPrint, "print/"},
    {DrawLayerPoster, "Poster/"},
    {DrawLayerBorder1, "Borderline/Borderline1/"},
    {DrawLayerBorder2, "Borderline/Borderline2/"},
    {DrawLayerDuplex, "Duplex/"},
    {DrawLayerBind, "Binding Position/"},
    {DrawLayerPunch, "Punch/"},
    {DrawLayerStaple, "Staple/"},
};

// Example: orientation 1 with 2 pages gives true, hence "H"; with 4 pages it gives false, hence
// "V". A count in neither list, such as 8, gives false for every orientation.
Boolean IsRotateForDirNup(SInt32 orientation, UInt32 pagesPerSheet) {
  const SInt32 n = SInt32(pagesPerSheet);
  if (preview::Portrait(orientation)) return preview::IsOneOf(n, {2, 6});
  if (preview::Landscape(orientation)) return preview::IsOneOf(n, {1, 4, 9, 16});
  return false;
}

Boolean DrawLayerBack(PaperView *view, CFMutableStringRef path) {
  if (!view) return false;
  // The name depends on no setting, so the picture is loaded once and then kept.
  return preview::Finish(path, Name().Add("Background"));
}

Boolean DrawLayerBase(PaperView *view, CFMutableStringRef path) {
  if (!view) return false;
  const char *d = SheetDirection(view);
  Name name;
  name.Add("Base");
  if (!view->booklet) return preview::Finish(path, name.Add(d));
  name.Add("Booklet").Add(d);
  const char *edge = nullptr;
  // The edge has to suit the direction: "H" accepts only booklet types 1 and 2, "V" only 3 and 4.
  // Type 1 on an "H" sheet adds "T"; type 1 on a "V" sheet finds no edge and leaves the layer
  // empty.
  if (d[0] == 'H') edge = view->bookletType == 1 ? "T" : view->bookletType == 2 ? "B" : nullptr;
  else edge = view->bookletType == 3 ? "R" : view->bookletType == 4 ? "L" : nullptr;
  if (!edge) return false;
  return preview::Finish(path, name.Add(edge));
}

Boolean DrawLayerPrint(PaperView *view, CFMutableStringRef path) {
  if (!view) return false;
  Name name;
  name.Add(SheetDirection(view));
  if (!view->combination) {
    name.Add(preview::NupPiece(view->pagesPerSheet));
  } else {
    // The six combination types share three pictures. The page count plays no part in this piece,
    // though it still influences the direction added above.
    switch (view->combinationType) {
      case 1:
      case 2: name.Add("2up"); break;
      case 3:
      case 6: name.Add("2upRR"); break;
      case 4:
      case 5: name.Add("2up2R"); break;
      default: return false;
    }
  }
  // Only colour 2 selects the monochrome folder; 0 and 1 both use the colour one. The folder is
  // appended after the switch so that a rejected type leaves path alone.
  preview::Append(path, view->colour == 2 ? "Mono/" : "Color/");
  return preview::Finish(path, name);
}

Boolean DrawLayerPoster(PaperView *view, CFMutableStringRef path) {
  if (!view || !view->poster || view->combination) return false;
  const char *tiles = preview::PosterPiece(view->posterType);
  if (!tiles) return false;
  return preview::Finish(path, Name().Add("Poster").Add(SheetDirection(view)).Add(tiles));
}

Boolean DrawLayerBorder1(PaperView *view, CFMutableStringRef path) {
  if (!view) return false;
  Name name;
  name.Add("Borderline1").Add(SheetDirection(view));
  // Border types 1 and 3 belong to this layer, 2 and 4 to DrawLayerBorder2, so at most one of the
  // two shows a layout border. With a poster on, this test fails and the poster border below gets
  // its chance.
  if (!view->poster && view->layoutBorder && (view->borderType == 1 || view->borderType == 3)) {
    name.Add(view->combination ? "2up" : preview::NupPiece(view->pagesPerSheet));
    return preview::Finish(path, name);
  }
  if (view->posterBorder) {
    const char *tiles = preview::PosterPiece(view->posterType);
    if (!tiles) return false;
    return preview::Finish(path, name.Add(tiles));
  }
  return false;
}

Boolean DrawLayerBorder2(PaperView *view, CFMutableStringRef path) {
  if (!view || view->poster || !view->layoutBorder) return false;
  if (view->borderType != 2 && view->borderType != 4) return false;
  Name name;
  name.Add("Borderline2").Add(SheetDirection(view));
  name.Add(view->combination ? "2up" : preview::NupPiece(view->pagesPerSheet));
  return preview::Finish(path, name);
}

Boolean DrawLayerDuplex(PaperView *view, CFMutableStringRef path) {
  if (!view || !view->duplex) return false;
  const char *side = preview::SidePiece(view->bindingSide);
  if (!side) return false;
  return preview::Finish(path, Name().Add("Duplex").Add(SheetDirection(view)).Add(side));
}

Boolean DrawLayerBind(PaperView *view, CFMutableStringRef path) {
  // There is no switch for binding itself: the mark shows on every sheet with a known side unless
  // a booklet or poster is on.
  if (!view || view->booklet || view->poster) return false;
  const char *side = preview::SidePiece(view->bindingSide);
  if (!side) return false;
  return preview::Finish(path, Name().Add("Binding Position").Add(SheetDirection(view)).Add(side));
}

Boolean DrawLayerPunch(PaperView *view, CFMutableStringRef path) {
  if (!view || !view->punch) return false;
  const char *side = preview::SidePiece(view->bindingSide);
  if (!side) return false;
  Name name;
  name.Add("Punch").Add(SheetDirection(view));
  // An option outside 1 to 3 does not drop the layer, unlike in DrawLayerStaple; the name simply
  // goes on to the side.
  switch (view->punchOption) {
    case 1: name.Add("2P"); break;
    case 2: name.Add("3P"); break;
    case 3: name.Add("4P"); break;
    default: break;  // no piece
  }
  return preview::Finish(path, name.Add(side));
}

Boolean DrawLayerStaple(PaperView *view, CFMutableStringRef path) {
  if (!view || !view->staple) return false;
  Name name;
  name.Add("Staple").Add(SheetDirection(view));
  // Two staples follow the binding side, while a single staple takes its side from the option
  // alone. With binding side 2, option 3 adds "2" and "T", but option 1 adds "1" and "L".
  switch (view->stapleOption) {
    case 3: {
      const char *side = preview::SidePiece(view->bindingSide);
      if (!side) return false;
      name.Add("2").Add(side);
      break;
    }
    case 1: name.Add("1").Add("L"); break;
    case 2: name.Add("1").Add("R"); break;
    default: return false;
  }
  return preview::Finish(path, name);
}

}  // extern "C"
