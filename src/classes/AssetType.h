#pragma once
// The loader's download kinds, named alike by the loader, the services and the
// screen components that ask for files (there is no 16).

enum class AssetType : int {
  questionGraphic = 0,
  wobbetSprite = 1,
  questionAudio = 2,
  general = 3,
  avatarSprite = 4,
  videoThumbnail = 5,
  bookThumbnail = 6,
  turvelSprite = 7,
  wobbetRoomAssets = 8,
  pendingStaticFiles = 9,
  speechAudio = 10,
  bookImage = 11,
  bookAudio = 12,
  bookHighlight = 13,
  bookLipsync = 14,
  storluxWobbet = 15,
  bookThumbnailHD = 17,
};
