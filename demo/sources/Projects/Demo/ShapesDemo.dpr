program ShapesDemo;

uses
  Circle in 'Shapes\Circle.pas',
  Square in 'Shapes\Square.pas',
  Canvas in 'Shapes\Render\Canvas.pas';

begin
  RunCircle;
  RunSquare;
  RunCanvas;
end.
