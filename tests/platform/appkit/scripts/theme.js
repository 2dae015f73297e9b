// Fills the window with one view in the theme's background colour.
host.ui.setStyleSheet('.fill { background-color: @theme_bg_color; }');
host.ui.root.append(host.ui.create('view', {className: 'fill', grow: true}));
console.log('ready');
