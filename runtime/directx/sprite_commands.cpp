// The commands of sprites: load (159), draw one (167) or all (160), move (162), properties
// (164, 165), delete (163), collisions (166, 247).
#include <algorithm>
#include <string>

#include "arguments.h"
#include "directx_module.h"
#include "draw_modes.h"
#include "image_loading.h"
#include "quarn/directx_commands.h"
#include "screen_arguments.h"

namespace quarn {
namespace {

// Loads, draws, moves, deletes and compares sprites, which the program names by a number made from
// the object's address. Each window's list owns its sprites: loading appends to it, and deleting
// erases from it and so frees the sprite. Other commands turn the number back into a pointer
// through SpriteArgument and borrow it for one call. List order is load order, which also sets the
// order of drawing and which collision is found first.
std::uint32_t Handle(const Sprite* sprite) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(sprite));
}

bool PropertyArgument(Quarn& q, ParsedLine& line, int index, bool writing, int& property) {
  std::int32_t value = 0;
  if (!NumberArguments(q, line, index, 1, &value)) return false;
  // Properties 5 and 6 are the frame's width and height. RowOf relies on them matching the image
  // that was cut, so they can be read but not written.
  bool readOnly = writing && (value == 5 || value == 6);
  if (value < 0 || value >= kPropertyCount || readOnly) return q.Fail(ERR_OUT_OF_RANGE), false;
  property = value;
  return true;
}

void Draw(Screen& screen, const Sprite& sprite) {
  // The lock lasts until the function returns, so the back surface is free again for the next
  // command.
  SurfaceLock lock(screen.Back());
  DrawSprite(sprite, lock, screen.Colours(), kOwnMode);
}

// The optional pixel-test flag at `index`.
bool PixelTest(Quarn& q, ParsedLine& line, int index, bool& pixels) {
  std::int32_t value = 0;
  if (line.Count > index && !NumberArguments(q, line, index, 1, &value)) return false;
  pixels = value != 0;
  return true;
}

}  // namespace

bool LoadSprite(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  Screen* screen = nullptr;
  std::string name;
  std::int32_t n[4] = {};
  // Everything after the window and the file name: frame width, frame height, frame count and, if
  // given, the key colour.
  int numbers = line.Count - 2;
  if (!ScreenArgument(q, line, 0, window, screen) || !TextArgument(q, line, 1, name) ||
      !NumberArguments(q, line, 2, numbers, n))
    return false;
  auto sprite = std::make_unique<Sprite>();
  Image image;
  // An image that cannot be loaded or cut gives handle 0 rather than an error. The sprite is not
  // in a list yet, so it is freed on return.
  if (!LoadImageNamed(name, image) || !sprite->Cut(image, screen->Colours(), n[0], n[1], n[2]))
    return ReturnInt(q, line, 0);
  // Pixels were converted by Cut, so the key must be in the screen's format too. Without a fourth
  // number the raw default key stays.
  if (numbers == 4) sprite->key = screen->ConvertColour(static_cast<COLORREF>(n[3]));
  sprite->owner = window;
  // Taken before the move below, which leaves the local pointer null. The object itself does not
  // move, so the handle holds even when the list grows.
  std::uint32_t handle = Handle(sprite.get());
  DirectXModule::SpritesOf(*window).push_back(std::move(sprite));
  return ReturnInt(q, line, static_cast<std::int32_t>(handle));
}

bool DrawOneSprite(Quarn& q, ParsedLine& line) {
  Screen* screen = nullptr;
  Sprite* sprite = nullptr;
  if (!ScreenArgument(q, line, 0, screen) || !SpriteArgument(q, line, 1, sprite)) return false;
  Draw(*screen, *sprite);
  return true;
}

bool DrawAllSprites(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  Screen* screen = nullptr;
  if (!ScreenArgument(q, line, 0, window, screen)) return false;
  // One lock serves the whole list, instead of a lock and unlock for each sprite. Later sprites
  // are drawn over earlier ones.
  SurfaceLock lock(screen->Back());
  for (const auto& sprite : DirectXModule::SpritesOf(*window))
    DrawSprite(*sprite, lock, screen->Colours(), kOwnMode);
  return true;
}

bool MoveSprite(Quarn& q, ParsedLine& line) {
  Sprite* sprite = nullptr;
  std::int32_t place[2] = {};
  if (!SpriteArgument(q, line, 0, sprite) || !NumberArguments(q, line, 1, 2, place)) return false;
  sprite->x = place[0];
  sprite->y = place[1];
  return true;
}

bool ReadSpriteProperty(Quarn& q, ParsedLine& line) {
  Sprite* sprite = nullptr;
  int property = 0;
  if (!SpriteArgument(q, line, 0, sprite) || !PropertyArgument(q, line, 1, false, property))
    return false;
  double value = sprite->Read(property);
  // Scale and angle may have fractions, which the integer result below would cut off.
  if (property == kScaleProperty || property == kAngleProperty)
    return q.SetFloatResult(line, static_cast<float>(value)), true;
  return ReturnInt(q, line, static_cast<std::int64_t>(value));
}

bool WriteSpriteProperty(Quarn& q, ParsedLine& line) {
  Sprite* sprite = nullptr;
  int property = 0;
  Value value;
  if (!SpriteArgument(q, line, 0, sprite) || !PropertyArgument(q, line, 1, true, property) ||
      !NumberArgument(q, line, 2, value))
    return false;
  sprite->Write(property, value.Double);
  return true;
}

bool DeleteSprite(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  Screen* screen = nullptr;
  Sprite* sprite = nullptr;
  if (!ScreenArgument(q, line, 0, window, screen) || !SpriteArgument(q, line, 1, sprite))
    return false;
  // The handle must come from a plain integer variable, since it is set to 0 after the deletion.
  // This is checked before erasing, so a wrong argument leaves the sprite alive.
  Variable* variable = line.Kinds[1] == kVariableRef ? q.FindVariable(line.Args[1]) : nullptr;
  // An error already raised by the lookup is kept; the wrong-type error is raised only if there is
  // none.
  if (!variable || variable->Type != T_INT || !variable->Data || variable->IsArray)
    return q.Failed() ? false : (q.Fail(ERR_WRONG_TYPE), false);
  SpriteList& sprites = DirectXModule::SpritesOf(*window);
  auto found = std::find_if(sprites.begin(), sprites.end(),
                            [&](const std::unique_ptr<Sprite>& s) { return s.get() == sprite; });
  if (found == sprites.end()) return q.Fail(ERR_SPRITE_ZERO), false;  // another window's
  // Destroys the sprite, so the local pointer must not be used from here on.
  sprites.erase(found);
  WriteCell(variable->Data, 0);
  return true;
}

bool SpritesCollide(Quarn& q, ParsedLine& line) {
  Sprite *a = nullptr, *b = nullptr;
  bool pixels = false;
  if (!SpriteArgument(q, line, 0, a) || !SpriteArgument(q, line, 1, b) ||
      !PixelTest(q, line, 2, pixels))
    return false;
  return ReturnInt(q, line, Collide(*a, *b, pixels));
}

bool FindCollision(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  Screen* screen = nullptr;
  Sprite* sprite = nullptr;
  bool pixels = false;
  if (!ScreenArgument(q, line, 0, window, screen) || !SpriteArgument(q, line, 1, sprite) ||
      !PixelTest(q, line, 2, pixels))
    return false;
  // The sprite may be in this list itself; Collide returns false for it, so it is never its own
  // answer. The first hit in load order ends the search.
  for (const auto& other : DirectXModule::SpritesOf(*window))
    if (Collide(*sprite, *other, pixels))
      return ReturnInt(q, line, static_cast<std::int32_t>(Handle(other.get())));
  return ReturnInt(q, line, 0);
}

}  // namespace quarn
