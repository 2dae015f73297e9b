// The window's one stylesheet. Its named colours derive from the GTK theme's, so the window
// follows the desktop's light or dark preference; spacing keeps to a grid of 8 points, and
// text stays in the system font.
const THEME = `
  @define-color cv_background @theme_bg_color;
  @define-color cv_text @theme_fg_color;
  @define-color cv_muted alpha(@theme_fg_color, 0.64);
  @define-color cv_faint alpha(@theme_fg_color, 0.08);
  @define-color cv_line alpha(@theme_fg_color, 0.12);
  @define-color cv_surface mix(@theme_bg_color, @theme_fg_color, 0.05);
  @define-color cv_accent @theme_selected_bg_color;
  @define-color cv_on_accent @theme_selected_fg_color;
  @define-color cv_warning #c64600;

  .cv-root { background-color: @cv_background; color: @cv_text; }

  .cv-header { padding: 16px 16px 8px 24px; }
  .cv-app-name { font-size: 20px; font-weight: 800; }
  .cv-status { color: @cv_muted; font-size: 12px; }
  .cv-status.error { color: @cv_warning; }
  .cv-link { color: @cv_accent; }
  .cv-link:hover { text-decoration: underline; }
  .cv-search { min-width: 256px; border-radius: 8px; }

  .cv-icon-button { min-width: 32px; min-height: 32px; border-radius: 16px; }
  .cv-icon-button:hover { background-color: @cv_faint; }
  .cv-icon-button.close:hover { background-color: #e01b24; color: #ffffff; }
  .cv-icon-button.active { background-color: @cv_faint; }
  .cv-icon { min-width: 32px; min-height: 32px; }

  .cv-notices { padding: 0 24px 8px 24px; }
  .cv-notice { padding: 8px 8px 8px 16px; border-radius: 8px; background-color: alpha(@cv_warning, 0.14); box-shadow: inset 4px 0 0 @cv_warning; }
  .cv-notice-text { font-size: 13px; }

  .cv-toolbar { padding: 0 24px 8px 24px; }
  .cv-count { color: @cv_muted; font-size: 13px; }
  .cv-segment { padding: 4px 12px; border-radius: 8px; font-size: 13px; color: @cv_muted; }
  .cv-segment:hover { background-color: @cv_faint; }
  .cv-segment.active { background-color: @cv_faint; color: @cv_text; font-weight: 600; }

  .cv-progress-area { padding: 0 24px 8px 24px; }
  .cv-progress-text { color: @cv_muted; font-size: 12px; }
  progressbar.cv-progress > trough { min-height: 3px; }
  progressbar.cv-progress > trough > progress { min-height: 3px; }

  .cv-grid { padding: 0 16px 16px 16px; }
  .cv-grid gridview, .cv-grid gridview > child { background: none; padding: 0; }
  /* The theme spaces boxes inside grid cells for icon views; the cards space themselves. */
  .cv-card, .cv-card box { margin: 0; border-spacing: 0; }
  .cv-card { margin: 4px; padding: 8px; border-radius: 12px; }
  .cv-card:hover { background-color: @cv_surface; }
  .cv-card.selected { background-color: alpha(@cv_accent, 0.22); box-shadow: inset 0 0 0 2px @cv_accent; }
  .cv-thumbnail { background-color: @cv_faint; border-radius: 8px; }
  .cv-card-title { font-size: 14px; font-weight: 600; line-height: 20px; }
  .cv-card-detail { color: @cv_muted; font-size: 12px; }
  .cv-badge { font-size: 10px; font-weight: 800; padding: 0 4px; border-radius: 4px; background-color: @cv_faint; }

  /* Light on dark in a light theme and the other way round, as the desktop's own toasts. */
  .cv-toast { margin: 0 24px 16px 24px; padding: 8px 8px 8px 16px; border-radius: 12px; background-color: @cv_text; color: @cv_background; }
  .cv-toast-text { font-size: 13px; }
  .cv-toast .cv-button { background-color: alpha(@cv_background, 0.16); }
  .cv-toast .cv-button:hover { background-color: alpha(@cv_background, 0.28); }
  .cv-toast .cv-button.primary { background-color: @cv_accent; color: @cv_on_accent; }

  .cv-empty { padding: 48px; }
  .cv-empty-title { font-size: 22px; font-weight: 700; }
  .cv-empty-text { color: @cv_muted; font-size: 14px; }

  /* Tab shows where the keyboard is; a click does not. */
  .cv-button:focus-visible, .cv-icon-button:focus-visible, .cv-segment:focus-visible {
    outline: 2px solid @cv_accent; outline-offset: 1px;
  }
  .cv-button { padding: 8px 16px; border-radius: 8px; background-color: @cv_faint; }
  .cv-button:hover { background-color: @cv_line; }
  .cv-button.primary { background-color: @cv_accent; color: @cv_on_accent; font-weight: 600; }
  .cv-button.small { padding: 2px 8px; font-size: 12px; }

  .cv-settings { background-color: @cv_surface; border-left: 1px solid @cv_line; }
  /* A line under the title: what scrolls passes under it, not into it. */
  .cv-settings-top { padding: 16px 24px 8px 24px; border-bottom: 1px solid alpha(@cv_line, 0.6); }
  .cv-settings-body { padding: 0 24px 24px 24px; }
  .cv-settings-title { font-size: 16px; font-weight: 700; }
  .cv-section-title { font-size: 13px; font-weight: 700; margin-top: 16px; }
  .cv-note { color: @cv_muted; font-size: 12px; }
  .cv-row { padding: 4px 0; }
  .cv-hidden-list gridview, .cv-hidden-list gridview > child { background: none; padding: 0; }
  .cv-hidden-list box { margin: 0; border-spacing: 0; }
  .cv-failure-reason { color: @cv_warning; font-size: 12px; }
`;
