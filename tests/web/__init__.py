"""The web page in the browsers, and the harness's hold on them."""
