/*
 * Gives code that touches the run-time store typed constants for its top-level entries instead of
 * loose strings. A mistyped constant name fails to compile, whereas a mistyped string would
 * silently address another entry. Being inline constexpr, the constants can be included in several
 * source files without duplicate definitions.
 */
#pragma once
// The names of the run-time state's top level, each written once here.
#include "base/PersistentData.h"

namespace state {

// Raised by one in goToActivity before the interstitial rule uses it, so starts held back by an ad
// count too.
inline constexpr StateKey activitiesPlayed{"activitiesPlayed"};
// cancelBGDownloads looks for a record under this key and calls its "cancel".
inline constexpr StateKey challengeDownloader{"challengeDownloader"};
inline constexpr StateKey challenges{"challenges"};
inline constexpr StateKey challengesSegway{"challengesSegway"};
inline constexpr StateKey criticalDownloadError{"criticalDownloadError"};
inline constexpr StateKey downloadLog{"downloadLog"};
inline constexpr StateKey interim{"interim"};
inline constexpr StateKey internetFailChecksRemaining{"internetFailChecksRemaining"};
inline constexpr StateKey interstitialAd{"interstitialAd"};
inline constexpr StateKey isInternetConnectionAvailable{"isInternetConnectionAvailable"};
inline constexpr StateKey isLowAspectRatio{"isLowAspectRatio"};
inline constexpr StateKey isScreenShiftedUp{"isScreenShiftedUp"};
inline constexpr StateKey isTabletMode{"isTabletMode"};
inline constexpr StateKey offlineDownloader{"offlineDownloader"};
inline constexpr StateKey parentMenu{"parentMenu"};
inline constexpr StateKey playerProfile{"playerProfile"};
inline constexpr StateKey racingGame{"racingGame"};
inline constexpr StateKey screenShiftYForKeyboard{"screenShiftYForKeyboard"};
inline constexpr StateKey selectedCategory{"selectedCategory"};
inline constexpr StateKey selectedBook{"selectedBook"};
inline constexpr StateKey selectedGame{"selectedGame"};
inline constexpr StateKey selectedVideo{"selectedVideo"};
inline constexpr StateKey shouldPlayTutorial{"shouldPlayTutorial"};
inline constexpr StateKey wobbetOfTheDay{"wobbetOfTheDay"};
inline constexpr StateKey wobbetRoom{"wobbetRoom"};

}  // namespace state
