// The pupils' sheet: printed from the browser, the print stylesheet keeps only the cards.
document.getElementById('print').addEventListener('click', () => window.print());
