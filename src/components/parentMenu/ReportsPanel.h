#pragma once
// The Reports tab of the parent area: the parent's e-mail address, through
// which the server sends the progress reports. Stored as the preference
// "parentEmail", it travels with the next sync.
#include "components/KeyboardShift.h"
#include "engine/Display.h"
#include "engine/TextField.h"

class ReportsPanel : public eng::Group {
 public:
  // `parentView` is what moves out of the keyboard's way.
  ReportsPanel(AppContext& app, eng::Group& parentView);

  // The text field is drawn above everything, so it shows only with the tab.
  void show();
  void hide();
  // Stores the typed address when it is one valid address; the caption says which.
  void submitForm();

  eng::TextField* field() const { return field_; }
  eng::Text* caption() const { return caption_; }
  eng::DisplayObject* updateButton() const { return update_; }

 protected:
  void onRemoved() override;

 private:
  void onFieldEvent(const eng::TextFieldEvent& e);

  AppContext& app_;
  eng::Group* parentView_;
  eng::LifeToken parentAlive_;
  eng::TextField* field_ = nullptr;
  eng::Text* caption_ = nullptr;
  eng::DisplayObject* update_ = nullptr;
  KeyboardShift shift_;
};
