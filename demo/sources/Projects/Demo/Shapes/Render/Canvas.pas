unit Canvas;

interface

procedure RunCanvas;

implementation

procedure RunCanvas;
begin
  WriteLn('Canvas');
end;

end.
