#!/usr/bin/env bash
# Takes away what scripts/install.sh put under $HOME, and nothing else.
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/install.sh" --remove "$@"
