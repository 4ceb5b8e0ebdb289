/*
 * Hands out one shared set of links, created on first use.
 */
#include "components/componentLinks.h"

ComponentLinks& componentLinks() {
  static ComponentLinks links;
  return links;
}
