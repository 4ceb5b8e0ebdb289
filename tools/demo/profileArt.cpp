/*
 * Makes the demo's avatar and pet pictures, the result and reward screens' images and the spoken
 * phrases. writeServerFiles draws a few sprite sheets, one set a colour, and copies them to each
 * avatar and pet id before it writes a sound for each speech code. writeResourceFiles draws the
 * still pictures, banners and buttons. Both take avatar ids from avatarNames, and neither needs
 * the other to have run. A failed file turns the returned flag false while the remaining files are
 * still tried.
 */
#include "profileArt.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace demo {

namespace profileArt {

// Colours repeat after eight, so hue(10) equals hue(2). The index must not be negative, since the
// remainder would then be negative too.
static Rgba hue(int i) {
  static const Rgba colours[] = {{240, 120, 150, 255}, {110, 180, 240, 255}, {150, 210, 90, 255},
                                 {250, 180, 60, 255},  {180, 120, 230, 255}, {90, 200, 190, 255},
                                 {240, 110, 80, 255},  {200, 200, 90, 255}};
  return colours[i % 8];
}

// A round animal face: ears, head, eyes and a smile.
static void face(SDL_Surface* s, float cx, float cy, float r, Rgba body) {
  const Rgba ear = menuArt::darker(body, 0.75f);
  // The ears come before the head, which covers their inner parts so they seem to grow from behind
  // it.
  fillCircle(s, cx - r * 0.7f, cy - r * 0.75f, r * 0.35f, ear);
  fillCircle(s, cx + r * 0.7f, cy - r * 0.75f, r * 0.35f, ear);
  fillCircle(s, cx, cy, r, body);
  fillCircle(s, cx - r * 0.35f, cy - r * 0.15f, r * 0.14f, {40, 40, 60, 255});
  fillCircle(s, cx + r * 0.35f, cy - r * 0.15f, r * 0.14f, {40, 40, 60, 255});
  // The smile is a light disc with a body-coloured one of the same size laid over it, 0.07 r
  // higher; what stays visible is a crescent along the lower edge.
  fillCircle(s, cx, cy + r * 0.35f, r * 0.22f, {250, 240, 240, 255});
  fillCircle(s, cx, cy + r * 0.28f, r * 0.22f, body);
}

// A sprite sheet of `frames` frames of 258 x 258, ten to a row: the face bobs
// and, on a speaking sheet, opens its mouth.
static bool sheet(const std::string& path, int frames, Rgba body, bool speaking, int frameSize = 258) {
  // Rows are rounded up: 94 frames need 10 rows with 4 frames in the last, and 37 need 4. Cells
  // after the last frame stay transparent.
  const int cols = 10, rows = (frames + cols - 1) / cols;
  SDL_Surface* s = newSurface(cols * frameSize, rows * frameSize, {0, 0, 0, 0});
  if (!s) return false;
  for (int f = 0; f < frames; ++f) {
    const float ox = static_cast<float>((f % cols) * frameSize), oy = static_cast<float>((f / cols) * frameSize);
    const float t = static_cast<float>(f) / static_cast<float>(std::max(1, frames));
    // Two full swings a sheet, so the step from the last frame back to the first is as smooth as
    // the others. The face moves about 10 pixels either way at size 258.
    const float bob = std::sin(t * 6.2832f * 2) * frameSize * 0.04f;
    // These proportions keep the face inside its own cell even at the ends of the bob: at 258 it
    // reaches from about 46 to 230 in height. A larger radius or bob could spill into the next
    // frame.
    const float cx = ox + frameSize / 2.f, cy = oy + frameSize * 0.55f + bob, r = frameSize * 0.3f;
    face(s, cx, cy, r, body);
    // The mouth is open for two frames and shut for two. It has to follow face, which would
    // otherwise paint over it.
    if (speaking && f % 4 < 2) fillCircle(s, cx, cy + r * 0.4f, r * 0.16f, {150, 40, 60, 255});
  }
  return menuArt::save(s, path);
}

// Avatars and pets share this folder layout. The file name is fixed and does not follow the frame
// size passed to sheet.
static std::string sheetPath(const std::string& spritesRoot, const std::string& set, const std::string& id) {
  return spritesRoot + "/spritesheets/" + set + "/Recorder Camera/" + id + "/spritesheet_256.png";
}

// The speech codes the result screen's guide may say, with the demo
// content's intros and reward names.
// The avatars the profile screens offer, in their order.
static const std::vector<std::string>& avatarNames() {
  // The order matters beyond the screens: an avatar's position picks its colour, both for its
  // still and, in the full set, for its sheets, so the two match. The names also become file names
  // and clip art keys.
  static const std::vector<std::string> names = {
      "pig",       "butterfly", "chick",     "cow",     "horse", "cat",     "mouse", "sheep",
      "crocodile", "whale",     "dalmatian", "hippo",   "lion",  "cheetah", "ant",   "QF035",
      "elephant",  "gorilla",   "tiger",     "unicorn", "zebra", "QF052",   "QF053", "QF056",
      "QF058",     "QF068",     "QF081",     "QF089",   "QF099", "QF101",   "QF062", "QF064",
      "QF065",     "QF078",     "QF087",     "QF084",   "QF088", "QF090",   "QF093", "pony"};
  return names;
}

// Both ends of each range are included, which gives 38 codes with none twice. A code's position
// also sets its pitch in writeServerFiles, so inserting one shifts the sound of those after it.
static std::vector<std::string> speechCodes() {
  std::vector<std::string> codes = {"SE14", "SE31", "SE32", "SE33", "SE34", "SE35", "SE44", "SAP12",
                                    "SAP40", "SAP41", "SAP42"};
  for (int i = 13; i <= 21; ++i) codes.push_back("SAP" + std::to_string(i));
  for (int i = 30; i <= 37; ++i) codes.push_back("SAP" + std::to_string(i));
  for (int i = 50; i <= 59; ++i) codes.push_back("SAP" + std::to_string(i));
  return codes;
}

bool writeServerFiles(const std::string& root, bool small) {
  const std::string sprites = root + "/sprites", assets = root + "/assets";
  bool ok = true;
  const char* const avatarSets[] = {"Frimble_LobbyScreen", "Frimble_PlatformGame2", "Frimble_PlatformGame"};
  const char* const petSets[] = {"Super_Wobbets/SuperWobby_PlatformGame", "Super_Wobbets/SuperWobby_LobbyScreen",
                                 "Super_Wobbets/SuperWobby_IdleSpeaking", "Super_Wobbets/SuperWobby_Idle",
                                 "SuperWobby_SnackGame", "SuperWobby_GiggleLeft"};
  // The small set has one colour, so 9 sheets are drawn instead of 72. Each id still gets its
  // files.
  const int variants = small ? 1 : 8;
  // Drawn once per colour, copied to every id of that colour.
  std::vector<std::string> avatarDrawn, petDrawn;
  // The colour is the outer loop and the set the inner one, so the sheet of colour v and set s
  // lands at v * 3 + s. The copy loop below relies on this.
  for (int v = 0; v < variants; ++v)
    for (int set = 0; set < 3; ++set) {
      const std::string p = root + "/.drawn/avatar" + std::to_string(v) + "_" + std::to_string(set) + ".png";
      ok &= sheet(p, 94, hue(v), false);
      // The path is added even when drawing failed, so later indexes still point at the right
      // colour and set.
      avatarDrawn.push_back(p);
    }
  for (int v = 0; v < variants; ++v)
    for (const char* set : petSets) {
      const bool speaking = std::string(set).find("Speaking") != std::string::npos;
      const std::string p = root + "/.drawn/pet" + std::to_string(v) + "_" + std::to_string(petDrawn.size()) + ".png";
      // "Idle" also matches the idle speaking set, so that one gets 37 frames and a moving mouth;
      // sets without the word get 94. Colours start three further on, so a pet differs from the
      // avatar of the same variant.
      ok &= sheet(p, std::string(set).find("Idle") != std::string::npos ? 37 : 94, hue(v + 3), speaking);
      petDrawn.push_back(p);
    }
  const std::vector<std::string>& avatars = avatarNames();
  // Avatar 10 in the full set uses colour 2, so its second sheet is entry 2 * 3 + 1 = 7. With one
  // variant the index stays within 0 to 2.
  for (size_t k = 0; k < avatars.size(); ++k)
    for (int s = 0; s < 3; ++s)
      ok &= copyInto(avatarDrawn[(k % variants) * 3 + s], sheetPath(sprites, avatarSets[s], avatars[k]));
  const char* const pets[] = {"WOBBET29", "WOBBET66", "WOBBET60", "WOBBET20",
                              "WOBBET17", "WOBBET58", "WOBBET42", "WOBBET30"};
  // Same layout with six sets a colour: pet 5, set 2 is entry 32 in the full set. The limits 8 and
  // 6 must match the lengths of pets and petSets.
  for (int p = 0; p < 8; ++p)
    for (int s = 0; s < 6; ++s) ok &= copyInto(petDrawn[(p % variants) * 6 + s], sheetPath(sprites, petSets[s], pets[p]));
  // The drawn sheets are the source of both copy loops, so they can go only now.
  std::filesystem::remove_all(root + "/.drawn");
  // Speech: a short rising phrase per code.
  int i = 0;
  for (const std::string& code : speechCodes()) {
    // The pitch climbs from 330 to 550 in steps of 20 and starts over after twelve codes. The
    // first phrase plays 330, 396 and 495.
    const double hz = 330 + 20 * (i++ % 12);
    ok &= writeWav(assets + "/bimbly/audio/speech-audio/" + code + ".mp3",
                   {Note{hz, 180}, Note{hz * 1.2, 180}, Note{hz * 1.5, 260}});
  }
  return ok;
}

bool writeResourceFiles(const std::string& res) {
  using namespace menuArt;
  const std::string general = res + "/assets/img/general/", challenges = res + "/assets/img/challenges/";
  bool ok = true;
  // The avatar stills: each avatar's animal (250 x 250, the size the screens show them at).
  const std::vector<std::string>& avatars = avatarNames();
  for (size_t k = 0; k < avatars.size(); ++k) {
    SDL_Surface* s = newSurface(250, 250, {0, 0, 0, 0});
    // The animal is asked for at 200 pixels, which leaves 25 on each side of the 250 pixel box.
    // Without a surface there is no point in drawing it.
    SDL_Surface* art = s ? drawClipArt("avatar." + avatars[k], 200, 200) : nullptr;
    if (s && art) {
      // The box must be painted before the animal, or it would cover it. Its border has the
      // avatar's own colour and its fill a lighter shade.
      roundedBox(s, 0, 0, 250, 250, 40, lighten(hue(static_cast<int>(k)), 0.75f), hue(static_cast<int>(k)), 6);
      blitScaled(art, s, 125, 125, 1, 1);
    }
    if (art) SDL_FreeSurface(art);
    // With no animal the surface is dropped and set to null, so save is not handed an empty
    // transparent still.
    if (s && !art) {
      SDL_FreeSurface(s);
      s = nullptr;
    }
    ok &= save(s, general + "avatar_stills/" + avatars[k] + ".png");
  }
  ok &= tile(general + "back.png", 100, 100, {240, 90, 90, 255}, "<", 64);
  // Result banners, stars and the buttons.
  ok &= tile(challenges + "Nice-Try.png", 420, 110, {90, 160, 230, 255}, "Nice Try!", 56);
  ok &= tile(challenges + "Well-Done.png", 420, 110, {80, 180, 90, 255}, "Well Done!", 56);
  ok &= tile(challenges + "Fantastic.png", 420, 110, {240, 120, 60, 255}, "Fantastic!", 56);
  // "Rainbow.png" and "Star-BG.png" are the two-choice game's pictures (writeBasicGamePictures).
  ok &= starPicture(challenges + "Star.png", 90, {255, 210, 60, 255});
  ok &= starPicture(challenges + "Star-Empty.png", 90, {200, 200, 210, 255});
  ok &= tile(challenges + "Home.png", 150, 150, {145, 67, 252, 255}, "Home", 40);
  ok &= tile(challenges + "Replay.png", 110, 110, {250, 150, 50, 255}, "Again", 30);
  ok &= tile(challenges + "Play.png", 260, 110, {70, 190, 90, 255}, "Play", 60);
  {
    SDL_Surface* s = newSurface(900, 560, {0, 0, 0, 0});
    if (s) {
      roundedBox(s, 0, 0, 900, 560, 40, {255, 249, 226, 255}, {240, 150, 60, 255}, 10);
      drawText(s, "Congratulations!", 64, {215, 80, 30, 255}, 450, 80);
      drawText(s, "A new friend is waiting for you", 32, {120, 90, 60, 255}, 450, 150);
      drawText(s, "X", 48, {200, 90, 90, 255}, 820, 70);
    }
    ok &= save(s, challenges + "Congrats.png");
  }
  // The reward chooser.
  {
    SDL_Surface* s = newSurface(480, 320, {150, 200, 250, 255});
    // Only red changes, from 150 at the top to 189 at the bottom. The whole-number division makes
    // bands of eight rows.
    if (s)
      for (int y = 0; y < 320; ++y) fillRect(s, 0, y, 480, 1, {static_cast<uint8_t>(150 + y / 8), 200, 250, 255});
    ok &= save(s, challenges + "rewards/Reward-Select-BG.jpg");
  }
  // Centred at three quarters of the screen's width: at most half a screen wide.
  ok &= tile(challenges + "rewards/Reward-Select.png", 440, 84, {255, 255, 255, 230}, "Choose your reward!", 40,
             {240, 110, 60, 255});
  const std::pair<const char*, Rgba> games[] = {{"REWARD01", {90, 160, 230, 255}},
                                                {"REWARD02", {80, 180, 90, 255}},
                                                {"REWARD03", {240, 120, 60, 255}},
                                                {"REWARD04", {230, 70, 110, 255}}};
  // Labels pair with games by position, so REWARD03 reads "Dragon Chase". A new game needs an
  // entry in both arrays and a higher loop limit.
  const char* labels[] = {"Hide & Seek", "Jump & Slide", "Dragon Chase", "Balloons"};
  for (int g = 0; g < 4; ++g)
    ok &= tile(challenges + "rewards/" + games[g].first + ".png", 200, 150, games[g].second, labels[g], 26);
  return ok;
}

}  // namespace profileArt

}  // namespace demo
