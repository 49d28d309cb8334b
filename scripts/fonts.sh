# Sourced by the scripts: the font packages users have, which scripts/deps installs and which
# alone the tests see (scripts/test-fonts). Debian's desktops bring DejaVu; ghostscript brings
# Droid Sans Fallback, and WenQuanYi and Noto CJK are the usual CJK fallbacks.
font_packages=(fonts-dejavu-core fonts-wqy-microhei fonts-droid-fallback fonts-noto-cjk)
